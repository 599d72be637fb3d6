/*
 * Checks the message catalogues by rendering texts and comparing them with exact expected strings.
 * Data rows carry a Render callable that calls one message on a catalogue found by language code
 * through catalogue(). A generated table of plural cases runs in one loop rather than as rows. The
 * other tests compare messages with each other in each language of kCatalogLanguages: a help text
 * must contain the exact label of the control it names, a term must read the same across messages,
 * and large or negative counts must take the plural form.
 */
#include <functional>
#include <memory>

#include <QTest>

#include "l10n/app_localizations.h"
#include "l10n/localizations_delegate.h"
#include "l10n/number_format.h"

using namespace kelvara::l10n;

using Render = std::function<QString(const AppLocalizations &)>;
// Render can serve as a QTest column only once it is declared as a meta-type.
Q_DECLARE_METATYPE(Render)

namespace {

// Only the language is set, and the other two parts of AppLocale stay empty. Callers dereference
// the result without a check, so each language used here must resolve to a catalogue.
std::shared_ptr<const AppLocalizations> catalogue(const QString &language)
{
    return lookupAppLocalizations(AppLocale{language, {}, {}});
}

// One generated plural case: a language code, a message key, the counts as text, and two
// functions, one rendering the message and one giving the text that the language files expect.
struct PluralCase
{
    const char *language;
    const char *key;
    // The counts are printed only when a case fails.
    const char *counts;
    // Plain functions rather than std::function and QString: two thousand rows built at start
    // cost the build more than a minute.
    QString (*render)(const AppLocalizations &);
    // expected is a function too, so no QString is built until the case runs.
    QString (*expected)();
};

// Every plural message of every language with the counts 0, 1 and 2, as the language files give them.
const PluralCase kPluralCases[] = {
#include "l10n/app_localizations_cases.inc"
};

} // namespace

class TestAppLocalizations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void messages_data();
    void messages();
    void pluralFormsFollowTheCount();
    void pluralFormsCoverEveryLanguage();
    void largeAndNegativeCountsTakeTheOtherForm_data();
    void largeAndNegativeCountsTakeTheOtherForm();
    void syncNounAndVerbDifferOutsideEnglish();
    void textsNameTheControlsTheyMention();
    void searchExamplesStayInTheCataloguesEnglish();
    void wantedListHasOneNameInEachLanguage_data();
    void wantedListHasOneNameInEachLanguage();
    void everyCatalogueKnowsItsLanguage();
};

void TestAppLocalizations::messages_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<Render>("render");
    QTest::addColumn<QString>("expected");

    // Names the row and pushes the three columns in the order messages() fetches them; each
    // generic lambda passed in becomes a Render that takes a const AppLocalizations.
    auto row = [](const char *name, const char *language, Render render, const QString &expected) {
        QTest::newRow(name) << QString::fromLatin1(language) << render << expected;
    };

    // Pieces and lots choose their forms independently, each on its own count.
    row("piecesAndLots 1/1", "en", [](auto &l) { return l.piecesAndLots(1, "1", 1); }, "1 piece · 1 lot");
    row("piecesAndLots 2/1", "en", [](auto &l) { return l.piecesAndLots(2, "2", 1); }, "2 pieces · 1 lot");
    row("piecesAndLots 5/1", "en", [](auto &l) { return l.piecesAndLots(5, "5", 1); }, "5 pieces · 1 lot");
    row("piecesAndLots 1/3", "en", [](auto &l) { return l.piecesAndLots(1, "1", 3); }, "1 piece · 3 lots");
    // The count chooses the form, while the caller's text is inserted as given: 1234 with "1,234"
    // gives "1,234 pieces".
    row("piecesAndLots grouped pieces, plain lots", "en", [](auto &l) { return l.piecesAndLots(1234, "1,234", 5); },
        "1,234 pieces · 5 lots");
    // Zero takes the plural form in each of these six languages.
    row("piecesAndLots empty en", "en", [](auto &l) { return l.piecesAndLots(0, "0", 0); }, "0 pieces · 0 lots");
    row("piecesAndLots empty de", "de", [](auto &l) { return l.piecesAndLots(0, "0", 0); }, "0 Teile · 0 Posten");
    row("piecesAndLots empty es", "es", [](auto &l) { return l.piecesAndLots(0, "0", 0); }, "0 piezas · 0 lotes");
    row("piecesAndLots empty fr", "fr", [](auto &l) { return l.piecesAndLots(0, "0", 0); }, "0 pièces · 0 lots");
    row("piecesAndLots empty it", "it", [](auto &l) { return l.piecesAndLots(0, "0", 0); }, "0 pezzi · 0 lotti");
    row("piecesAndLots empty pt", "pt", [](auto &l) { return l.piecesAndLots(0, "0", 0); }, "0 peças · 0 lotes");
    // An empty date still keeps the label and its trailing space.
    row("syncLast empty date", "en", [](auto &l) { return l.syncLast(""); }, "Last sync: ");

    // The pieces and the rows of the wanted card choose their forms each on its own count.
    row("wantedCard 3 in 1", "en", [](auto &l) { return l.wantedCard(3, "3", 1); }, "To buy: 3 pieces in 1 row");
    row("wantedCard 3 in 2", "en", [](auto &l) { return l.wantedCard(3, "3", 2); }, "To buy: 3 pieces in 2 rows");
    row("wantedCard 1 in 1", "en", [](auto &l) { return l.wantedCard(1, "1", 1); }, "To buy: 1 piece in 1 row");
    row("unassignedPieces 1", "en", [](auto &l) { return l.unassignedPieces(1, "1"); }, "1 piece without a location");
    row("unassignedPieces grouped", "en", [](auto &l) { return l.unassignedPieces(1234, "1,234"); },
        "1,234 pieces without a location");
    row("catalogStatus grouped colours", "en",
        [](auto &l) { return l.catalogStatus(12345, "12,345", 1234, 20000, "20,000"); },
        "12,345 parts, 1,234 colors, 20,000 sets");
    // The file name is inserted untouched, dots included.
    row("catalogStepDownloading en", "en", [](auto &l) { return l.catalogStepDownloading("inventory_parts.csv.gz"); },
        "Downloading inventory_parts.csv.gz…");
    // In German the file name comes first.
    row("catalogStepDownloading de", "de", [](auto &l) { return l.catalogStepDownloading("inventory_parts.csv.gz"); },
        "inventory_parts.csv.gz wird heruntergeladen…");
    // A message may take another message's text as its value; here the operation's name comes from
    // the same catalogue.
    row("undoAction first operation", "en", [](auto &l) { return l.undoAction(l.opAddLocation()); },
        "Undo: new location");
    row("undone de", "de", [](auto &l) { return l.undone(l.opDeleteLocation()); },
        "Rückgängig gemacht: Lagerort-Löschung");

    // Places page.
    row("innerSizeSiblings 1", "en", [](auto &l) { return l.innerSizeSiblings(1, "Cabinet A"); },
        "Same dimensions for the other one of this kind in Cabinet A");
    // A count of 1 replaces the number with words, "the other one", while 3 shows the number.
    row("innerSizeSiblings 3", "en", [](auto &l) { return l.innerSizeSiblings(3, "Cabinet A"); },
        "Same dimensions for the other 3 of this kind in Cabinet A");
    // An empty query is still shown between quote marks.
    row("locationsNoMatch empty", "en", [](auto &l) { return l.locationsNoMatch(""); }, "No location matches “”");
    // Each language puts its own quote marks around the query.
    row("locationsNoMatch de", "de", [](auto &l) { return l.locationsNoMatch("A1"); }, "Kein Ort passt zu „A1“");
    row("locationsNoMatch es", "es", [](auto &l) { return l.locationsNoMatch("A1"); },
        "Ninguna ubicación coincide con «A1»");
    row("locationsNoMatch fr", "fr", [](auto &l) { return l.locationsNoMatch("A1"); },
        "Aucun emplacement ne correspond à « A1 »");
    row("locationsNoMatch it", "it", [](auto &l) { return l.locationsNoMatch("A1"); },
        "Nessuna posizione corrisponde a «A1»");
    row("locationsNoMatch pt", "pt", [](auto &l) { return l.locationsNoMatch("A1"); }, "Nenhum local corresponde a «A1»");
    // French puts a space before the colon.
    row("seriesUsage", "fr", [](auto &l) { return l.seriesUsage(3, 0); }, "utilisés : 3 · vides : 0");
    row("seriesPreview", "es", [](auto &l) { return l.seriesPreview(12, "A1 … A12"); }, "Se crearán 12: A1 … A12");
    row("deleteLocationMessage quotes", "en", [](auto &l) { return l.deleteLocationMessage("Box"); },
        "\"Box\" will be deleted.");
    // The count of sub-locations chooses the singular in Italian for 1 and the plural in German
    // for 4.
    row("deleteLocationTreeMessage 1 it", "it", [](auto &l) { return l.deleteLocationTreeMessage("Box", 1); },
        "\"Box\" verrà eliminata insieme a 1 sotto-posizione: tutto il contenuto della posizione verrà eliminato.");
    row("deleteLocationTreeMessage 4 de", "de", [](auto &l) { return l.deleteLocationTreeMessage("Box", 4); },
        "„Box“ wird zusammen mit 4 Unterorten gelöscht: Alles darin wird gelöscht.");
    row("deleteLocationPiecesMessage", "en",
        [](auto &l) { return l.deleteLocationPiecesMessage("Box", l.piecesAndLots(2, "2", 1)); },
        "\"Box\" holds 2 pieces · 1 lot. If you delete the location, the pieces stay in the archive but without any "
        "location.");

    // Parts and lists views.
    row("inventorySummary 1 lot", "en", [](auto &l) { return l.inventorySummary(1, 7, "7"); }, "1 lot · 7 pieces");
    row("inventorySummary 2 lots", "en", [](auto &l) { return l.inventorySummary(2, 7, "7"); }, "2 lots · 7 pieces");
    // With a count of 1 the number drops out of the title entirely; with 2 it is shown.
    row("wantedDeleteTitle 1", "en", [](auto &l) { return l.wantedDeleteTitle(1); }, "Delete the row?");
    row("wantedDeleteTitle 2", "en", [](auto &l) { return l.wantedDeleteTitle(2); }, "Delete 2 rows?");
    row("wantedReceiveTitle 1", "en", [](auto &l) { return l.wantedReceiveTitle(1); }, "Pieces received");
    row("wantedReceiveTitle 2", "en", [](auto &l) { return l.wantedReceiveTitle(2); }, "Pieces received: 2 rows");
    // French uses the plural for zero, while Portuguese takes the singular for 1.
    row("selectedCount 0 en", "en", [](auto &l) { return l.selectedCount(0); }, "0 selected");
    row("selectedCount 0 fr", "fr", [](auto &l) { return l.selectedCount(0); }, "0 sélectionnés");
    row("selectedCount 1 pt", "pt", [](auto &l) { return l.selectedCount(1); }, "1 selecionado");
    row("wantedSummary 0", "en", [](auto &l) { return l.wantedSummary(0, 0, "0"); }, "0 rows, 0 pieces to buy");
    // An empty colour name leaves empty parentheses in English.
    row("quickAddDone unnamed colour", "en", [](auto &l) { return l.quickAddDone(2, "Brick 2 x 4", "", "A1"); },
        "Added 2 × Brick 2 x 4 () → A1");
    row("quickAddDone de", "de", [](auto &l) { return l.quickAddDone(2, "Stein 2 x 4", "Rot", "A1"); },
        "2 × Stein 2 x 4 (Rot) hinzugefügt → A1");
    // An empty colour name leaves a doubled blank where the name would stand.
    row("wantedQuickAddDone unnamed colour", "en", [](auto &l) { return l.wantedQuickAddDone(2, "Brick 2 x 4", ""); },
        "2 × Brick 2 x 4  in the wanted list");
    // The percent and the missing count arrive as text that is already formatted; the numeric
    // count chooses the form of the kinds, plural for 3 here and singular for 1 in the next row.
    row("buildProgress fr", "fr", [](auto &l) { return l.buildProgress("87", 1204, "1 204", 3); },
        "87 % des pièces · 1 204 manquantes (3 types)");
    row("buildProgress it one kind", "it", [](auto &l) { return l.buildProgress("99", 2, "2", 1); },
        "99% dei pezzi · ne mancano 2 (1 tipo)");
    row("inventoryEmptyMessage pt", "pt", [](auto &l) { return l.inventoryEmptyMessage(); },
        "Use “Adicionar peças” para cadastrar seus tijolinhos.");
    row("sortColor es", "es", [](auto &l) { return l.sortColor(); }, "Color");
    row("sortColor en", "en", [](auto &l) { return l.sortColor(); }, "Color");
    // section takes the second line, which must be empty, so that paragraphs are separated by a
    // blank line.
    row("supportText blank line between paragraphs", "en", [](auto &l) { return l.supportText().section('\n', 1, 1); }, "");

    // Numbers: a count is grouped as the language groups it, a caller's text stays as formatted.
    row("count grouped", "de", [](auto &l) { return l.seriesNearlyFull(12345); }, "fast voll: 12.345");
    row("caller formatted", "de", [](auto &l) { return l.piecesAndLots(12345, "12.345", 2); },
        "12.345 Teile · 2 Posten");

    // The counts of the screens, each through a message's count, beside the pieces a screen
    // formats itself: both come out grouped alike.
    row("inventory en", "en", [](auto &l) { return l.inventorySummary(1516, 15158484, "15,158,484"); },
        "1,516 lots · 15,158,484 pieces");
    row("inventory de", "de", [](auto &l) { return l.inventorySummary(1516, 15158484, "15.158.484"); },
        "1.516 Posten · 15.158.484 Teile");
    row("lot count en", "en", [](auto &l) { return l.lotCount(2034); }, "2,034 lots");
    row("lot count de", "de", [](auto &l) { return l.lotCount(2034); }, "2.034 Posten");
    row("pieces and lots en", "en", [](auto &l) { return l.piecesAndLots(20497, "20,497", 1514); },
        "20,497 pieces · 1,514 lots");
    row("pieces and lots de", "de", [](auto &l) { return l.piecesAndLots(20497, "20.497", 1514); },
        "20.497 Teile · 1.514 Posten");
    row("labels en", "en", [](auto &l) { return l.labelsSummary(1480, 50); }, "1,480 labels on 50 pages");
    row("labels de", "de", [](auto &l) { return l.labelsSummary(1480, 50); }, "1.480 Etiketten auf 50 Seiten");
    row("wanted rows en", "en", [](auto &l) { return l.wantedSummary(1000, 1000, "1,000"); },
        "1,000 rows, 1,000 pieces to buy");
    row("selected de", "de", [](auto &l) { return l.selectedCount(1234567); }, "1.234.567 ausgewählt");
    row("small count en", "en", [](auto &l) { return l.lotCount(999); }, "999 lots");
    // A negative count keeps its sign and its grouping.
    row("negative en", "en", [](auto &l) { return l.lotCount(-1234); }, "-1,234 lots");
    // Spanish groups only from five digits on, French with a narrow no-break space.
    row("four digits es", "es", [](auto &l) { return l.lotCount(1516); }, "1516 lotes");
    row("five digits es", "es", [](auto &l) { return l.lotCount(15160); }, "15.160 lotes");
    // The expected text holds a narrow no-break space, U+202F, between the groups.
    row("lot count fr", "fr", [](auto &l) { return l.lotCount(1516); }, QStringLiteral("1\u202F516 lots"));

    // A value is inserted as it is, never read again for placeholders.
    row("value with %1", "en", [](auto &l) { return l.syncLast("%1 %2"); }, "Last sync: %1 %2");
    // Braces in a value are kept as they are, so the two values swap places without being read as
    // placeholders.
    row("value with braces", "en", [](auto &l) { return l.deleteLocationPiecesMessage("{contents}", "{location}"); },
        "\"{contents}\" holds {location}. If you delete the location, the pieces stay in the archive but without any "
        "location.");
    // The caller's pieces text "%1" stays as given, while the lot count still fills its own place.
    row("text before count", "en", [](auto &l) { return l.piecesAndLots(2, "%1", 3); }, "%1 pieces · 3 lots");
}

void TestAppLocalizations::messages()
{
    QFETCH(QString, language);
    QFETCH(Render, render);
    QFETCH(QString, expected);
    // The catalogue is looked up afresh for each row from the row's language.
    QCOMPARE(render(*catalogue(language)), expected);
}

void TestAppLocalizations::pluralFormsFollowTheCount()
{
    // An empty table would let the loop below pass without checking anything.
    QVERIFY(std::size(kPluralCases) > 0);
    for (const PluralCase &c : kPluralCases) {
        const QString actual = c.render(*catalogue(QString::fromLatin1(c.language)));
        const QString expected = c.expected();
        // QFAIL stops at the first mismatch and names the language, key and counts along with both
        // texts.
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("%1 %2 (%3): \"%4\", expected \"%5\"")
                                 .arg(c.language, c.key, c.counts, actual, expected)));
    }
}

// Counts the cases of each language, then requires exactly the six languages and the same number
// of cases for each of them.
void TestAppLocalizations::pluralFormsCoverEveryLanguage()
{
    // The same plural messages in every language, each with 0, 1 and 2 for each of its counts.
    QMap<QString, int> casesPerLanguage;
    // QMap keeps its keys sorted, so the list they are compared with is alphabetical.
    for (const PluralCase &c : kPluralCases)
        ++casesPerLanguage[QString::fromLatin1(c.language)];
    QCOMPARE(casesPerLanguage.keys(), QStringList({"de", "en", "es", "fr", "it", "pt"}));
    // Iterating a QMap gives its values, so each language must have as many cases as English.
    for (int count : casesPerLanguage)
        QCOMPARE(count, casesPerLanguage.value("en"));
}

// A million and -1 both take the plural in each language listed, so -1 is not treated as singular.
void TestAppLocalizations::largeAndNegativeCountsTakeTheOtherForm_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("million");
    QTest::addColumn<QString>("negative");
    QTest::newRow("de") << "de" << "1.000.000 ausgewählt" << "-1 ausgewählt";
    QTest::newRow("en") << "en" << "1,000,000 selected" << "-1 selected";
    QTest::newRow("es") << "es" << "1.000.000 seleccionados" << "-1 seleccionados";
    // French groups with U+202F here as well.
    QTest::newRow("fr") << "fr" << "1\u202F000\u202F000 sélectionnés" << "-1 sélectionnés";
    QTest::newRow("it") << "it" << "1.000.000 selezionati" << "-1 selezionati";
    QTest::newRow("pt") << "pt" << "1.000.000 selecionados" << "-1 selecionados";
}

void TestAppLocalizations::largeAndNegativeCountsTakeTheOtherForm()
{
    QFETCH(QString, language);
    QFETCH(QString, million);
    QFETCH(QString, negative);
    const auto l = catalogue(language);
    QCOMPARE(l->selectedCount(1000000), million);
    QCOMPARE(l->selectedCount(-1), negative);
}

void TestAppLocalizations::syncNounAndVerbDifferOutsideEnglish()
{
    // The loop runs over kCatalogLanguages, so a language added there is checked without new rows.
    for (const char *language : kCatalogLanguages) {
        const auto l = catalogue(QString::fromLatin1(language));
        // English is recognised by the catalogue's localeName, and there the noun and the verb are
        // one word; in every other language they must differ.
        if (l->localeName() == u"en")
            QCOMPARE(l->sync(), l->syncNow());
        else
            QVERIFY2(l->sync() != l->syncNow(), language);
        // The help texts name the sync button by its own text.
        QVERIFY2(l->syncExplanation().contains(l->syncNow()), language);
        QVERIFY2(l->onlineExplanation().contains(l->syncNow()), language);
        // The fill-factor help names the calibration entry of the place menu.
        QVERIFY2(l->fillFactorHelp().contains(l->calibrateFull()), language);
        // The online destination's name is the same untranslated text in every catalogue.
        QCOMPARE(l->syncDestinationOnline(), QStringLiteral("Kelvara Online"));
    }
}

void TestAppLocalizations::textsNameTheControlsTheyMention()
{
    for (const char *language : kCatalogLanguages) {
        const auto l = catalogue(QString::fromLatin1(language));
        QVERIFY2(l->onlineErrorDeviceLimit().contains(l->onlineDevices()), language);
        QVERIFY2(l->photoBatchHintEach().contains(l->add()), language);
        // The pairing help must contain each step's label as that catalogue spells it; a failure
        // names the language and the missing step.
        for (const QString &step : {l->settings(), l->sync(), l->syncDestinationOnline(), l->onlineEnterCode()})
            QVERIFY2(l->onlinePairingHelp().contains(step), qPrintable(QString::fromLatin1(language) + u' ' + step));
        // Removing the grid deletes the view that the place menu calls by this name.
        const QString view = l->gridView();
        // The label appears mid-sentence, so its first letter is lowered before the search.
        QVERIFY2(l->gridRemoveMessage().contains(view.front().toLower() + view.mid(1)), language);
    }
}

void TestAppLocalizations::searchExamplesStayInTheCataloguesEnglish()
{
    // Part names in the catalogue are English, so a translated example would find nothing.
    for (const char *language : kCatalogLanguages) {
        const QString hint = catalogue(QString::fromLatin1(language))->quickAddSearchHint();
        // These three strings must appear unchanged in each language's hint, the English name
        // included.
        for (const char *example : {"3001", "brick 2x4", "300121"})
            QVERIFY2(hint.contains(QLatin1String(example)), qPrintable(QString::fromLatin1(language) + QStringLiteral(": ") + hint));
    }
}

// Italian keeps the English name.
void TestAppLocalizations::wantedListHasOneNameInEachLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    QTest::newRow("de") << "de" << "Wunschliste";
    QTest::newRow("en") << "en" << "wanted list";
    QTest::newRow("es") << "es" << "lista de deseos";
    QTest::newRow("fr") << "fr" << "liste de souhaits";
    QTest::newRow("it") << "it" << "wanted list";
    QTest::newRow("pt") << "pt" << "lista de desejos";
}

void TestAppLocalizations::wantedListHasOneNameInEachLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, name);
    const auto l = catalogue(language);
    // The given import summary fixes the name; the page, its actions and undo labels use it too.
    const QStringList texts = {l->importWantedSummary(2, 5, "5"), l->importToWanted(), l->wantedAdd(),
                               l->wantedAddMissingTitle(), l->wantedEditTitle(), l->wantedSearchHint(),
                               l->wantedReceiveSummary(5, "5"), l->opAddWanted(), l->opEditWanted()};
    for (const QString &text : texts)
        QVERIFY2(text.contains(name, Qt::CaseInsensitive), qPrintable(text));
}

// One known word per catalogue shows that each lookup returns the texts of its own language.
void TestAppLocalizations::everyCatalogueKnowsItsLanguage()
{
    QCOMPARE(catalogue("en")->export_(), QStringLiteral("Export"));
    QCOMPARE(catalogue("de")->cancel(), QStringLiteral("Abbrechen"));
    QCOMPARE(catalogue("es")->closeAction(), QStringLiteral("Cerrar"));
    QCOMPARE(catalogue("fr")->conditionUsed(), QStringLiteral("Occasion"));
    QCOMPARE(catalogue("it")->navSets(), QStringLiteral("Set"));
    QCOMPARE(catalogue("pt")->deleteAction(), QStringLiteral("Excluir"));
}

// As in the other test file, main is built without an application object, and the .moc include
// supplies the meta-object code for this file's Q_OBJECT class.
QTEST_APPLESS_MAIN(TestAppLocalizations)
#include "tst_app_localizations.moc"
