/*
 * Lays out the panel in fixed pixels and carries the settings between a Settings struct and its
 * controls. The constructor builds the controls, setValues() fills them and values() reads them
 * back, so the controls are the sole place where an edit lives. The two directions share one key:
 * a radio button's id in hashGroup_ is the index of its method in hashMethodNames(). The OK and
 * cancel buttons and the Escape key just emit signals; the panel neither hides itself nor stores
 * anything. Opening the panel moves the focus to the method buttons, and dragging the slider shows
 * its position in a tool tip.
 */
#include "settingspanel.h"

#include "methodnames.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// Fonts are given here as well: a style sheet drops the font families that its widgets would
// otherwise take from their parent. Every text stands out from its background: white on the
// dark group boxes and the black colour list, whose highlighted row is shown inverted.
const char* const kStyleSheet = R"(
#PL_Config, #PL_Config * {
    font-family: "MS PGothic", "IPAPGothic", "IPAGothic", "Noto Sans CJK JP", sans-serif;
    font-size: 12px;
}
#PL_Config { background-color: #777777; }
#PL_Config QCheckBox { background-color: #777777; color: #FFFFFF; }
#Cfg_DefaultHash, #Cfg_DefaultHash QRadioButton { background-color: #777777; color: #FFFBF0; }
#GRP_Env, #GRP_Disp, #GRP_Compare { background-color: #252525; color: #FFFFFF; }
#Cfg_DefaultHash, #GRP_Env, #GRP_Disp, #GRP_Compare {
    border: 1px solid #9A9A9A; margin-top: 6px;
}
#Cfg_DefaultHash::title, #GRP_Env::title, #GRP_Disp::title, #GRP_Compare::title {
    subcontrol-origin: margin; left: 8px; padding: 0 2px;
}
#Label1 { color: #FFFFFF; }
#Cfg_FontColor { background-color: #000000; color: #FFFFFF; }
#Cfg_FontColor QAbstractItemView {
    background-color: #000000; color: #FFFFFF;
    selection-background-color: #FFFFFF; selection-color: #000000;
}
#Cfg_FontColor QAbstractItemView::item { min-height: 12px; }
#BT_OK, #BT_Cansel { color: #000000; }
)";

// Repeats the families and the size of kStyleSheet, so a change to one needs the same change in
// the other. The size is in pixels because the controls sit at fixed pixel positions that do not
// grow with the text.
QFont panelFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}

// A new child of `parent`, named and placed.
template <typename Widget>
Widget* place(QWidget* parent, const char* name, const QRect& geometry) {
    auto* widget = new Widget(parent);
    // The "#" selectors of kStyleSheet match this object name, so a name has to be spelled the
    // same in both places, as with BT_Cansel.
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

QGroupBox* placeGroup(QWidget* parent, const char* name, const QRect& geometry,
                      const QString& title) {
    auto* group = place<QGroupBox>(parent, name, geometry);
    group->setTitle(title);
    group->setFlat(true);
    return group;
}

// An empty tool tip, the default, shows none.
QCheckBox* placeCheckBox(QWidget* parent, const char* name, const QRect& geometry,
                         const QString& text, const QString& toolTip = {}) {
    auto* box = place<QCheckBox>(parent, name, geometry);
    box->setText(text);
    box->setToolTip(toolTip);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

}  // namespace

// Each rectangle is relative to the control's direct parent: those of the group boxes and the two
// push buttons to the panel, the others to their group box.
SettingsPanel::SettingsPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PL_Config"));
    resize(810, 208);
    setFont(panelFont());
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QLatin1String(kStyleSheet));

    QGroupBox* defaultHash = placeGroup(this, "Cfg_DefaultHash", QRect(14, 6, 214, 150),
                                        QStringLiteral("デフォルトのハッシュ計算法"));
    defaultHash->setCursor(Qt::PointingHandCursor);
    // The buttons are children of the group box, while this group just ties them together. A
    // button group is exclusive unless told otherwise, so checking one method unchecks the one
    // before.
    hashGroup_ = new QButtonGroup(this);
    const QStringList& methods = hashMethodNames();
    // Two columns of eight, in the order of the main window's list.
    for (int id = 0; id < methods.size(); ++id) {
        auto* button = new QRadioButton(methods.at(id), defaultHash);
        // Id 9 lands in column 9 / 8 = 1 and row 9 % 8 = 1, at x = 8 + 102 = 110 and y = 16 + 16 =
        // 32. Sixteen methods fill the box; id 16 would start a third column at x = 212 in a box
        // 214 wide.
        button->setGeometry(8 + 102 * (id / 8), 16 + 16 * (id % 8), 100, 16);
        button->setCursor(Qt::PointingHandCursor);
        // The id has to stay the index in hashMethodNames(), since setValues() and values()
        // translate between name and button through it.
        hashGroup_->addButton(button, id);
    }

    QGroupBox* environment =
        placeGroup(this, "GRP_Env", QRect(240, 6, 250, 68), QStringLiteral("環境"));
    showShell_ = placeCheckBox(environment, "Cfg_ShowShell", QRect(16, 16, 193, 17),
                               QStringLiteral("起動時にエクスプローラーを表示"));
    showBalloon_ = placeCheckBox(environment, "Cfg_ShowBalloon", QRect(16, 39, 129, 17),
                                 QStringLiteral("バルーンを表示する"),
                                 QStringLiteral("ハッシュ計算完了時にバルーンを表示します"));

    QGroupBox* display =
        placeGroup(this, "GRP_Disp", QRect(241, 81, 250, 118), QStringLiteral("表示"));
    stayOnTop_ = placeCheckBox(display, "Cfg_StayOnTop", QRect(16, 16, 121, 17),
                               QStringLiteral("常に最前面にする"));
    place<QLabel>(display, "Label1", QRect(16, 42, 36, 12))->setText(QStringLiteral("文字色"));
    fontColor_ = place<QComboBox>(display, "Cfg_FontColor", QRect(79, 39, 114, 20));
    fontColor_->setEditable(false);
    // The style's own menu-like rows ignore the list's colours; plain item rows take them.
    fontColor_->setItemDelegate(new QStyledItemDelegate(fontColor_));
    // The stored value is the row: 0 white, 1 blue, 2 green, 3 red, 4 each box its own colour.
    fontColor_->addItems({QStringLiteral("白"), QStringLiteral("青"), QStringLiteral("緑"),
                          QStringLiteral("赤"), QStringLiteral("3色")});
    fontColor_->setCurrentIndex(0);
    trans_ = placeCheckBox(display, "Cfg_Trans", QRect(16, 65, 73, 17), QStringLiteral("透過する"),
                           QStringLiteral("半透明で表示します"));
    transRate_ = place<QSlider>(display, "Cfg_TransRate", QRect(14, 80, 233, 35));
    transRate_->setOrientation(Qt::Horizontal);
    // Setting the range makes the slider clamp later values, which setValues() relies on.
    transRate_->setRange(5, 10);
    transRate_->setSingleStep(1);
    // The default page step of 10 would jump from one end of this range to the other.
    transRate_->setPageStep(1);
    transRate_->setTickPosition(QSlider::TicksBelow);
    transRate_->setTickInterval(1);
    transRate_->setValue(8);

    QGroupBox* compare =
        placeGroup(this, "GRP_Compare", QRect(502, 6, 250, 68), QStringLiteral("比較"));
    compareWithChecksumFiles_ =
        placeCheckBox(compare, "Cfg_CompareChecksumFiles", QRect(16, 18, 228, 17),
                      QStringLiteral("チェックサムファイルと自動で比較する"),
                      QStringLiteral("ファイルを指定したとき、同じフォルダーのチェックサムファイル"
                                     "（SHA256SUMS など）に\nそのファイルの値があれば比較用に入れ、"
                                     "計算が終わるとすぐに比較します"));
    checkSignatures_ = placeCheckBox(
        compare, "Cfg_CheckSignatures", QRect(16, 41, 228, 17), QStringLiteral("署名を確認する"),
        QStringLiteral("チェックサムファイル（またはファイル自身）に OpenPGP 署名があれば、\n"
                       "/usr/share/keyrings の鍵束と GnuPG の鍵束の鍵で確認します"));

    auto* ok = place<QPushButton>(this, "BT_OK", QRect(538, 174, 97, 25));
    ok->setText(QStringLiteral("OK"));
    auto* cancel = place<QPushButton>(this, "BT_Cansel", QRect(650, 174, 97, 25));
    cancel->setText(QStringLiteral("キャンセル"));

    // Signal to signal: a click goes straight on to the owner, which then calls values() if it
    // wants the edited settings.
    connect(ok, &QPushButton::clicked, this, &SettingsPanel::okClicked);
    connect(cancel, &QPushButton::clicked, this, &SettingsPanel::cancelClicked);
    // These signals come from dragging the handle; a change by arrow key moves the slider without
    // a tip.
    connect(transRate_, &QSlider::sliderPressed, this, &SettingsPanel::showTransRateTip);
    connect(transRate_, &QSlider::sliderMoved, this, &SettingsPanel::showTransRateTip);
    connect(transRate_, &QSlider::sliderReleased, this, [] { QToolTip::hideText(); });
}

// Out-of-range numbers do not survive the round trip to values(): an alphaBlendValue of 12 reads
// back as 10, a fontColor of 7 as 0.
void SettingsPanel::setValues(const Settings& settings) {
    // The name is brought to its canonical form before the search; one that is still not in the
    // list gives -1.
    const int methodId = hashMethodNames().indexOf(canonicalHashName(settings.defaultHash));
    if (methodId >= 0) {
        // The button exists for each valid index, as the constructor added one per name.
        hashGroup_->button(methodId)->setChecked(true);
    } else if (QAbstractButton* checked = hashGroup_->checkedButton()) {
        // An exclusive group refuses to uncheck its last checked button.
        hashGroup_->setExclusive(false);
        checked->setChecked(false);
        hashGroup_->setExclusive(true);
    }
    showShell_->setChecked(settings.initialShowShell);
    showBalloon_->setChecked(settings.showBalloonHint);
    stayOnTop_->setChecked(settings.stayOnTop);
    trans_->setChecked(settings.alphaBlend);
    transRate_->setValue(settings.alphaBlendValue);  // the slider keeps it within 5..10
    // The range comes from the number of rows, so a colour added to the list is accepted here
    // without a change. An unknown value falls back to row 0, since an index of -1 would clear the
    // selection and come back from values() as -1.
    const bool knownScheme = settings.fontColor >= 0 && settings.fontColor < fontColor_->count();
    fontColor_->setCurrentIndex(knownScheme ? settings.fontColor : 0);
    compareWithChecksumFiles_->setChecked(settings.compareWithChecksumFiles);
    checkSignatures_->setChecked(settings.checkSignatures);
}

void SettingsPanel::keyPressEvent(QKeyEvent* event) {
    // Escape anywhere in the panel that no control takes for itself is its キャンセル.
    if (event->key() == Qt::Key_Escape) {
        // Returning without the base class leaves the event accepted, so the key does not travel
        // on to the parent widget.
        emit cancelClicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

void SettingsPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Not when the window comes back from being minimised: the focus stays where the user left it.
    if (event->spontaneous()) {
        return;
    }
    QAbstractButton* method = hashGroup_->checkedButton();
    // With no method checked the first button takes the focus, which does not check it, so
    // values() still gives an empty name. This counts on hashMethodNames() holding at least one
    // name.
    if (method == nullptr) {
        method = hashGroup_->button(0);
    }
    method->setFocus(Qt::TabFocusReason);
}

// Each field of Settings is overwritten here. A field added to the struct needs a line here and
// one in setValues(), or it falls back to its default whenever the panel is read.
Settings SettingsPanel::values() const {
    Settings settings;
    // The group answers -1 while no button is checked, and that becomes the empty name.
    const int methodId = hashGroup_->checkedId();
    settings.defaultHash = methodId >= 0 ? hashMethodNames().at(methodId) : QString();
    settings.initialShowShell = showShell_->isChecked();
    settings.showBalloonHint = showBalloon_->isChecked();
    settings.stayOnTop = stayOnTop_->isChecked();
    settings.alphaBlend = trans_->isChecked();
    settings.alphaBlendValue = transRate_->value();
    settings.fontColor = fontColor_->currentIndex();
    settings.compareWithChecksumFiles = compareWithChecksumFiles_->isChecked();
    settings.checkSignatures = checkSignatures_->isChecked();
    return settings;
}

// Shows the slider's position beside its handle, to the left, while the user drags it.
void SettingsPanel::showTransRateTip() {
    // While dragging, sliderMoved is emitted before value() follows, so value() would show the
    // previous step.
    const int position = transRate_->sliderPosition();
    const QString text = QString::number(position);
    const int handleLength =
        transRate_->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, transRate_);
    // The handle's left edge travels over the slider's width less the handle's length. With a
    // handle of 13 pixels that is 233 - 13 = 220, and position 8 in 5..10 gives 220 * 3 / 5 = 132.
    const int handleLeft = QStyle::sliderPositionFromValue(
        transRate_->minimum(), transRate_->maximum(), position, transRate_->width() - handleLength);
    const int tipWidth = QFontMetrics(QToolTip::font()).horizontalAdvance(text) + 16;
    // Near the lower end x turns negative, which puts the tip to the left of the slider itself.
    const QPoint anchor(handleLeft - tipWidth, transRate_->height() / 2 - 16);
    QToolTip::showText(transRate_->mapToGlobal(anchor), text, transRate_);
}
