// The context-menu actions a file manager offers for its selection, and the start of the
// program that carries one out. The actions are plain values, so that every file manager's
// module turns the same list into its own menu items.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct SelectedItem {
    QString path;         // a local path; empty for an item that is no local file
    bool folder = false;  // a folder (also a link to one)
};

struct ExtensionAction {
    QString name;  // a stable name for the file manager's item ("check-hash", ...)
    QString label;
    QString tooltip;
    QStringList argv;  // the program's arguments, the program's name first
};

// One file: ハッシュを確認, or for a checksum file (StartArguments::isChecksumFile)
// チェックサムファイルを検証; folders or several files: チェックサムファイルを作成. Nothing for an
// empty selection or one holding anything that is no local file.
QList<ExtensionAction> actionsForSelection(const QList<SelectedItem>& items);

// The program's arguments that open the main window on `path`.
QStringList openProgramArguments(const QString& path);

// Starts the program with `argv` (its first element found on PATH) detached from the calling
// process: it returns at once, leaves no zombie, and the started program outlives the file
// manager. False with `error` (the system's reason) when it could not be started.
bool launchProgram(const QStringList& argv, QString* error = nullptr);
