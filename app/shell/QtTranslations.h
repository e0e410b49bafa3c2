#pragma once

#include <QString>

// Installs Qt's own Arabic texts (the standard dialogs: files, printing, colours, message
// boxes) into the application, once per process: the system's Qt translations folder first,
// then a "translations" folder beside the program (where a Windows install puts them). True
// when a translation was found; without one the standard dialogs stay in English.
bool installQtTranslations();

// The folders searched for Qt's translations, in order.
QStringList qtTranslationFolders();
