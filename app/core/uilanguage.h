// The program speaks Japanese whatever the desktop's language: Qt's own texts (dialogs,
// context menus, the file list's types) come from Qt's Japanese translation, and numbers,
// sizes and dates are written in the Japanese form, also in the file dialog, which takes the
// system locale rather than the default one.
#pragma once

class QCoreApplication;

class UiLanguage {
public:
    // Makes Qt's system locale Japanese. To be called before the application object is made:
    // Qt reads the locale from the environment once, at its first use. The environment itself
    // is given back as it was, so that the C library and the programs started (gpg) keep the
    // user's own.
    static void prepareSystemLocale();

    // Loads Qt's Japanese translation into `application`, with the few texts it lacks, and
    // makes Japanese the default locale. Returns false when the translation is not installed;
    // the program then still works, with most of Qt's own texts in English.
    static bool install(QCoreApplication& application);
};
