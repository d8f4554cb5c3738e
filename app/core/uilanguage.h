// The program speaks Japanese whatever the desktop's language: Qt's own texts (dialogs,
// context menus, the file list's types) come from Qt's Japanese translation, and numbers
// and dates are written in the Japanese form.
#pragma once

class QCoreApplication;

class UiLanguage {
public:
    // Loads Qt's Japanese translation into `application` and makes Japanese the default
    // locale. Returns false when the translation is not installed; the program then still
    // works, with Qt's own texts in English.
    static bool install(QCoreApplication& application);
};
