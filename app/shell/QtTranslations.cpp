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

namespace {

// Qt's Arabic texts as the program shows them. The standard dialogs underline a letter of each
// text as its Alt key (a mark that lands under the Arabic letters and cuts them): the program
// uses no such keys, so the marks go; an arrow of a text points along the reading. Where Qt's
// Arabic file lacks a text Qt shows (the kinds of the file list, added after it was written), the
// program's own Arabic stands in.
class ArabicQtTexts final : public QTranslator {
  public:
    explicit ArabicQtTexts(QTranslator* qtbase, QObject* parent)
        : QTranslator(parent), qtbase_(qtbase) {
        qtbase->setParent(this);
    }

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override {
        if (const QString own = missingText(context, sourceText); !own.isEmpty()) return own;
        return pointingAlongTheReading(
            withoutMnemonics(qtbase_->translate(context, sourceText, disambiguation, n)));
    }
    bool isEmpty() const override { return qtbase_->isEmpty(); }

  private:
    static QString missingText(const char* context, const char* sourceText) {
        if (!context || !sourceText || qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const struct {
            const char* source;
            const char16_t* arabic;
        } texts[] = {{"Folder", u"مجلد"}, {"File Folder", u"مجلد"}, {"File", u"ملف"},
                     {"Drive", u"القرص"}, {"Shortcut", u"اختصار"},  {"Unknown", u"مجهول"}};
        for (const auto& t : texts)
            if (qstrcmp(sourceText, t.source) == 0) return QString::fromUtf16(t.arabic);
        return {};
    }
    // "&&" stands for one "&"; any other "&" marks the letter after it.
    static QString withoutMnemonics(const QString& text) {
        if (!text.contains(u'&')) return text;
        QString out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != u'&') {
                out += text[i];
            } else if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += u"&&";
                ++i;
            }
        }
        return out;
    }
    // The arrows of a text that opens more ("خيارات >>") point where the reading goes on, to
    // the left: Qt draws them as written, unmirrored.
    static QString pointingAlongTheReading(QString text) {
        if (!text.contains(QLatin1String(">>")) && !text.contains(QLatin1String("<<"))) return text;
        text.replace(QLatin1String(">>"), QString(QChar(1)));
        text.replace(QLatin1String("<<"), QLatin1String(">>"));
        text.replace(QString(QChar(1)), QLatin1String("<<"));
        return text;
    }
    QTranslator* qtbase_;
};

}  // namespace

bool installQtTranslations() {
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    static QPointer<QTranslator> installed;
    if (installed && installed->parent() == app) return true;
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // qtbase holds the texts of every widget dialog; "qt_ar" is only a list of the modules'
    // files, so qtbase is loaded by name.
    for (const QString& folder : qtTranslationFolders()) {
        auto* qtbase = new QTranslator;
        if (!qtbase->load(arabic, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            delete qtbase;
            continue;
        }
        auto* translator = new ArabicQtTexts(qtbase, app);
        if (QCoreApplication::installTranslator(translator)) {
            installed = translator;
            return true;
        }
        delete translator;
    }
    return false;
}
