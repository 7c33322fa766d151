/*
 * Checks how Translations::load picks a catalogue. German locales get the German one and other
 * locales fall back to the English one. Folders without catalogues are skipped, and finding none
 * at all yields a null translator and the built-in English texts. A last test checks that tray
 * menu items come out translated.
 */
#include "shell/Translations.hpp"
#include "ShellTestSupport.hpp"
#include "runtime/ManualExecutor.hpp"
#include "shell/AppModel.hpp"
#include "shell/IconRenderer.hpp"
#include "shell/StatusMenuController.hpp"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

// Compiled from fixtures/translations: a German catalogue and an English one that rewords the
// idle tooltip, so a test can tell which of them was loaded.
const QString catalogues = QStringLiteral(KORVANE_TEST_CATALOGUES);

// Installs the translator only around the tooltip call and removes it afterwards, so no translator
// outlives the call; nullptr reads the untranslated text.
QString idleTooltip(QTranslator* translator) {
    if (translator) {
        QCoreApplication::installTranslator(translator);
    }
    const QString text = IconRenderer::tooltip(std::nullopt);
    if (translator) {
        QCoreApplication::removeTranslator(translator);
    }
    return text;
}

} // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void theLocaleChoosesTheCatalogueWithEnglishAsTheFallback_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("German") << u"de_DE"_s << u"KorvaneDock – nichts braucht Aufmerksamkeit"_s;
        QTest::newRow("Austrian German")
            << u"de_AT"_s << u"KorvaneDock – nichts braucht Aufmerksamkeit"_s;
        QTest::newRow("no French catalogue") << u"fr_FR"_s << u"KorvaneDock – all quiet"_s;
        // The C locale also gets the English catalogue, recognisable by its "all quiet" wording
        // instead of the built-in "nothing needs attention".
        QTest::newRow("C") << u"C"_s << u"KorvaneDock – all quiet"_s;
    }
    void theLocaleChoosesTheCatalogueWithEnglishAsTheFallback() {
        QFETCH(QString, locale);
        QFETCH(QString, tooltip);
        QTemporaryDir empty;
        // A folder without catalogues before the one with them is passed over.
        const auto translator = Translations::load(QLocale(locale), {empty.path(), catalogues});
        QVERIFY(translator != nullptr);
        QCOMPARE(idleTooltip(translator.get()), tooltip);
    }

    void withoutCataloguesTheTextsStayEnglish() {
        QTemporaryDir empty;
        const auto translator =
            Translations::load(QLocale(u"de_DE"_s), {empty.path(), empty.filePath(u"absent"_s)});
        // With no catalogue in any folder, load returns null rather than an empty translator.
        QVERIFY(translator == nullptr);
        QCOMPARE(idleTooltip(nullptr), u"KorvaneDock – nothing needs attention"_s);
    }

    void theTrayMenuIsTranslated() {
        const auto translator = Translations::load(QLocale(u"de_DE"_s), {catalogues});
        QVERIFY(translator != nullptr);
        // The translator is installed before populate and removed before the titles are read. The
        // titles must still be German, so the texts are fixed when the actions are filled.
        QCoreApplication::installTranslator(translator.get());
        test::ShellEnvironment environment;
        ManualExecutor executor(TimePoint(std::chrono::seconds(1'770'000'000)));
        AppModel model(environment.locations(), Settings(), executor, executor.clock(),
                       test::noSources);
        StatusMenuController controller(model, executor);
        QMenu menu;
        controller.populate(menu);
        QCoreApplication::removeTranslator(translator.get());
        QStringList titles;
        for (const QAction* action : menu.actions()) {
            titles << action->text();
        }
        // On failure the message lists every title found.
        QVERIFY2(titles.contains(u"Jetzt aktualisieren"_s), qPrintable(titles.join(u", "_s)));
    }
};

QTEST_MAIN(TranslationsTest)
#include "TranslationsTest.moc"
