// The file box: an editable combo box whose list is the in-memory history of started files,
// with completion from that history (the rest of a match appended inline, matches offered
// in a pop-up, Tab accepting).
#pragma once

#include <QComboBox>

class FileNameBox : public QComboBox {
    Q_OBJECT
public:
    explicit FileNameBox(QWidget* parent = nullptr);

    // Appends `text` unless an entry equals it without regard to case (in the user's locale).
    void addToHistory(const QString& text);
    QStringList history() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appendCompletion(const QString& typed);

    bool lastKeyDeleted_ = false;
};
