// The language of the window: the resources follow GetResourceLanguage(),
// and so do Qt's own texts (message box buttons, edit context menus).
#pragma once

class QTranslator;

// Called once at start, after the QApplication exists, and again after the
// resource language was changed: installs Qt's Japanese translation
// (qtbase_ja.qm from Qt's translations folder) when the resource language
// is Japanese and removes it otherwise.  Returns the installed translator,
// null for English or when the translation cannot be loaded (Qt's texts
// then stay English; nothing is reported).
QTranslator* InstallResourceLanguage();
