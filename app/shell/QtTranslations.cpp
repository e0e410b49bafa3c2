#include "shell/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

QStringList qtTranslationFolders() {
    QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    if (QCoreApplication::instance())
        folders << QDir(QCoreApplication::applicationDirPath())
                       .filePath(QStringLiteral("translations"));
    return folders;
}

bool installQtTranslations() {
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    static QPointer<QTranslator> installed;
    if (installed && installed->parent() == app) return true;
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // qtbase holds the texts of every widget dialog; "qt_ar" is only a list of the modules'
    // files, so qtbase is loaded by name.
    for (const QString& folder : qtTranslationFolders()) {
        auto* translator = new QTranslator(app);
        if (translator->load(arabic, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            installed = translator;
            return true;
        }
        delete translator;
    }
    return false;
}
