/*
 * Compares texts built by the generated localization classes for several languages with exact
 * expected strings, covering how words agree with the numbers and nouns they go with.
 * agreementTexts() loads each language's catalogue once and keeps it for the whole run, so every
 * data function can call it freely. Each data function first adds the actual and expected columns,
 * then adds one row per case, calling the catalogue method when the row is built. The test slots
 * do no work of their own: each calls compare(), which fetches the current row and checks that the
 * two strings are equal. The rows are grouped by screen and by the kind of agreement they cover.
 */
#include <map>
#include <memory>

#include <QString>
#include <QTest>

#include "l10n/app_localizations.h"
#include "l10n/localizations_delegate.h"

using kelvara::l10n::AppLocale;
using kelvara::l10n::AppLocalizations;

namespace {

// A static map from language code to catalogue serves as a cache, so lookupAppLocalizations runs
// once per language however many rows ask for it. The returned reference points at the catalogue
// owned by the map's shared_ptr, and entries are never removed, so it stays valid until the
// program ends.
const AppLocalizations &agreementTexts(const char *language)
{
    static std::map<QString, std::shared_ptr<const AppLocalizations>> catalogues;
    // operator[] inserts an empty pointer for a new language, which the check below then fills; a
    // known language finds its filled pointer and skips the lookup.
    auto &catalogue = catalogues[QString::fromLatin1(language)];
    if (!catalogue)
        catalogue = kelvara::l10n::lookupAppLocalizations(AppLocale::fromString(QString::fromLatin1(language)));
    return *catalogue;
}

// Every data function calls this first, because QTest needs the columns declared before any row is
// added.
void agreementColumns()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
}

// The actual text is built before the row is added, so a wrong text shows up as a failed
// comparison under this row's name.
void agreementRow(const char *name, const QString &actual, const QString &expected)
{
    QTest::newRow(name) << actual << expected;
}

} // namespace

// A number beside a noun or a verb gives them the form of that number, in every language: 1 takes
// the one-form, 0 and more the other-form, and each count of a text chooses on its own, also where
// the screen prints the number it formatted itself. A participle or an adjective takes the gender
// of the noun it speaks of, also where that noun is understood.
class TestCountAgreement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listSummaries_data();
    void listSummaries() { compare(); }
    void setPages_data();
    void setPages() { compare(); }
    void catalogStatus_data();
    void catalogStatus() { compare(); }
    void countsWithoutANoun_data();
    void countsWithoutANoun() { compare(); }
    void gendersOfTheNounsMeant_data();
    void gendersOfTheNounsMeant() { compare(); }

private:
    // Called from each test slot, QFETCH reads the row QTest is running at that moment, so one
    // helper serves all five tests.
    void compare()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }
};

// The lines over the inventory, the wanted list, its card, the where-is cards and the receive dialog.
void TestCountAgreement::listSummaries_data()
{
    agreementColumns();
    const auto &en = agreementTexts("en");
    const auto &de = agreementTexts("de");
    // The int arguments choose the forms and the string is printed as given: in the row for 1 lot
    // and 1500 pieces, 1 takes "lot" while 1500 takes "pieces", and "1,500" appears exactly as
    // passed.
    agreementRow("en inventorySummary 1 lot, 1 piece", en.inventorySummary(1, 1, "1"), "1 lot · 1 piece");
    agreementRow("en inventorySummary 2 lots, 1 piece", en.inventorySummary(2, 1, "1"), "2 lots · 1 piece");
    agreementRow("en inventorySummary 1 lot, 1500 pieces", en.inventorySummary(1, 1500, "1,500"),
                 "1 lot · 1,500 pieces");
    agreementRow("de inventorySummary 1 lot, 1 piece", de.inventorySummary(1, 1, "1"), "1 Posten · 1 Teil");
    agreementRow("it inventorySummary 3 lots, 1 piece", agreementTexts("it").inventorySummary(3, 1, "1"),
                 "3 lotti · 1 pezzo");
    // Both counts are 0 here, so this row checks the other-form for 0 in French.
    agreementRow("fr inventorySummary 0 lots, 0 pieces", agreementTexts("fr").inventorySummary(0, 0, "0"),
                 "0 lots · 0 pièces");

    agreementRow("en wantedSummary 1 row, 1 piece", en.wantedSummary(1, 1, "1"), "1 row, 1 piece to buy");
    agreementRow("es wantedSummary 1 row, 1 piece", agreementTexts("es").wantedSummary(1, 1, "1"),
                 "1 fila, 1 pieza por comprar");
    agreementRow("pt wantedSummary 2 rows, 5 pieces", agreementTexts("pt").wantedSummary(2, 5, "5"),
                 "2 linhas, 5 peças a comprar");

    // wantedCard takes the piece count and its string before the row count, unlike wantedSummary,
    // which takes the row count first.
    agreementRow("en wantedCard 1 piece in 1 row", en.wantedCard(1, "1", 1), "To buy: 1 piece in 1 row");
    agreementRow("en wantedCard 12345 pieces in 1 row", en.wantedCard(12345, "12,345", 1),
                 "To buy: 12,345 pieces in 1 row");
    agreementRow("de wantedCard 1 piece in 1 row", de.wantedCard(1, "1", 1), "Zu kaufen: 1 Teil in 1 Zeile");
    agreementRow("fr wantedCard 1 piece in 1 row", agreementTexts("fr").wantedCard(1, "1", 1),
                 "À acheter : 1 pièce en 1 ligne");

    agreementRow("en whereIsSummary 1 piece in 1 location", en.whereIsSummary(1, "1", 1), "1 piece in 1 location");
    agreementRow("it whereIsSummary 1 piece in 2 locations", agreementTexts("it").whereIsSummary(1, "1", 2),
                 "1 pezzo in 2 posizioni");
    agreementRow("de whereIsSummary 4 pieces in 1 location", de.whereIsSummary(4, "4", 1), "4 Teile an 1 Lagerort");

    // The whole sentence follows the piece count; German and Spanish also change the verb,
    // "wandert" for one piece against "pasan" for three.
    agreementRow("en wantedReceiveSummary 1", en.wantedReceiveSummary(1, "1"),
                 "1 piece moves from the wanted list to the inventory, in the chosen location.");
    agreementRow("de wantedReceiveSummary 1", de.wantedReceiveSummary(1, "1"),
                 "1 Teil wandert von der Wunschliste in den Bestand, an den gewählten Lagerort.");
    agreementRow("es wantedReceiveSummary 3", agreementTexts("es").wantedReceiveSummary(3, "3"),
                 "3 piezas pasan de la lista de deseos al inventario, en la ubicación elegida.");
}

// The set's details, its build check and lines, the part-out dialog and the missing pieces that
// go to the wanted list: where the pieces are missing, the verb follows their number too.
void TestCountAgreement::setPages_data()
{
    agreementColumns();
    const auto &en = agreementTexts("en");
    const auto &de = agreementTexts("de");
    const auto &fr = agreementTexts("fr");
    const auto &it = agreementTexts("it");
    agreementRow("en setPieces 1", en.setPieces(1, "1"), "1 piece");
    agreementRow("en setPieces 1234", en.setPieces(1234, "1,234"), "1,234 pieces");
    agreementRow("pt setPieces 1", agreementTexts("pt").setPieces(1, "1"), "1 peça");

    // Where the pieces are missing, the verb agrees with their number: German "fehlt" for 1 and
    // "fehlen" for 2; Spanish and Portuguese put the verb before the number.
    agreementRow("en buildMissingCount 1", en.buildMissingCount(1, "1"), "1 missing");
    agreementRow("de buildMissingCount 1", de.buildMissingCount(1, "1"), "1 fehlt");
    agreementRow("de buildMissingCount 2", de.buildMissingCount(2, "2"), "2 fehlen");
    agreementRow("es buildMissingCount 1", agreementTexts("es").buildMissingCount(1, "1"), "Falta 1");
    agreementRow("fr buildMissingCount 1", fr.buildMissingCount(1, "1"), "1 manquante");
    // Italian uses "ne manca" for one piece, and the buildProgress row with 3 pieces below expects
    // "ne mancano".
    agreementRow("it buildMissingCount 1", it.buildMissingCount(1, "1"), "ne manca 1");
    agreementRow("pt buildMissingCount 1500", agreementTexts("pt").buildMissingCount(1500, "1.500"), "Faltam 1.500");

    // The first argument is the percentage as a string; the two ints count the missing pieces and
    // the kinds, and each picks its own form.
    agreementRow("en buildProgress 1 piece of 1 kind", en.buildProgress("99", 1, "1", 1),
                 "99% of the pieces · 1 missing (1 kind)");
    agreementRow("de buildProgress 1 piece of 1 kind", de.buildProgress("99", 1, "1", 1),
                 "99 % der Teile · 1 fehlt (1 Sorte)");
    agreementRow("fr buildProgress 1 piece of 1 kind", fr.buildProgress("99", 1, "1", 1),
                 "99 % des pièces · 1 manquante (1 type)");
    agreementRow("it buildProgress 3 pieces of 2 kinds", it.buildProgress("50", 3, "3", 2),
                 "50% dei pezzi · ne mancano 3 (2 tipi)");

    // The verb agrees with the piece count, not the lot count: German "wird" for 1, French "seront
    // ajoutées" for 2 pieces in 1 lot.
    agreementRow("en partOutSummary 1 piece in 1 lot", en.partOutSummary(1, "1", 1),
                 "1 piece in 1 lot will be added; any already in that location are added up.");
    agreementRow("de partOutSummary 1 piece in 1 lot", de.partOutSummary(1, "1", 1),
                 "1 Teil in 1 Posten wird hinzugefügt; gleiche Teile, die dort schon liegen, werden zusammengezählt.");
    agreementRow("es partOutSummary 1 piece in 1 lot", agreementTexts("es").partOutSummary(1, "1", 1),
                 "Se añadirá 1 pieza en 1 lote; las que ya estén en esa ubicación se suman.");
    agreementRow("fr partOutSummary 2 pieces in 1 lot", fr.partOutSummary(2, "2", 1),
                 "2 pièces en 1 lot seront ajoutées ; celles déjà présentes à cet emplacement s'additionnent.");

    // The last argument is put into the note text as given, inside each language's own quotation
    // marks.
    agreementRow("en wantedAddMissingMessage 1 piece in 1 row", en.wantedAddMissingMessage(1, "1", 1, "6000-1"),
                 "1 piece in 1 row, any condition, noted “6000-1”. Identical rows already there are added up.");
    agreementRow("it wantedAddMissingMessage 1 piece in 1 row", it.wantedAddMissingMessage(1, "1", 1, "6000-1"),
                 "1 pezzo in 1 riga, qualsiasi condizione, con la nota \"6000-1\". Le righe uguali già presenti nella "
                 "wanted list vengono sommate.");
    agreementRow("pt wantedAddMissingMessage 7 pieces in 3 rows",
                 agreementTexts("pt").wantedAddMissingMessage(7, "7", 3, "6000-1 ×2"),
                 "7 peças em 3 linhas, qualquer condição, com a nota “6000-1 ×2”. Linhas idênticas já na lista de "
                 "desejos são somadas.");
}

// Parts, colours and sets of the catalogue in the settings, each on its own count.
void TestCountAgreement::catalogStatus_data()
{
    agreementColumns();
    const auto &en = agreementTexts("en");
    // catalogStatus takes a count and a string for parts and for sets, but only an int for
    // colours, which the text prints itself; each of the three nouns follows its own count.
    agreementRow("en one of each", en.catalogStatus(1, "1", 1, 1, "1"), "1 part, 1 color, 1 set");
    // One colour among many parts and zero sets: "color" stays singular while both neighbours take
    // the other-form.
    agreementRow("en one colour among many", en.catalogStatus(12345, "12,345", 1, 0, "0"),
                 "12,345 parts, 1 color, 0 sets");
    agreementRow("en many of each", en.catalogStatus(12345, "12,345", 215, 20000, "20,000"),
                 "12,345 parts, 215 colors, 20,000 sets");
    agreementRow("de one part", agreementTexts("de").catalogStatus(1, "1", 2, 20000, "20.000"),
                 "1 Teil, 2 Farben, 20.000 Sets");
    agreementRow("fr one colour, one set", agreementTexts("fr").catalogStatus(2, "2", 1, 1, "1"),
                 "2 pièces, 1 couleur, 1 set");
    agreementRow("it one part, one colour", agreementTexts("it").catalogStatus(1, "1", 1, 2, "2"),
                 "1 parte, 1 colore, 2 set");
}

// Counts whose noun is understood (a series to create, the places or parts left off a list, the
// rows selected, pieces added as "n ×"): the words around them still agree with 1.
void TestCountAgreement::countsWithoutANoun_data()
{
    agreementColumns();
    const auto &de = agreementTexts("de");
    const auto &fr = agreementTexts("fr");
    const auto &it = agreementTexts("it");
    const auto &es = agreementTexts("es");
    const auto &pt = agreementTexts("pt");
    // No noun follows the number, yet the verb still agrees: "wird" for 1 and "werden" for 2.
    agreementRow("de seriesPreview 1", de.seriesPreview(1, "A1 … A1"), "1 wird erstellt: A1 … A1");
    agreementRow("de seriesPreview 2", de.seriesPreview(2, "A1 … A2"), "2 werden erstellt: A1 … A2");
    agreementRow("es seriesPreview 1", es.seriesPreview(1, "A1 … A1"), "Se creará 1: A1 … A1");
    agreementRow("fr seriesPreview 1", fr.seriesPreview(1, "A1 … A1"), "1 sera créé : A1 … A1");
    agreementRow("it seriesPreview 1", it.seriesPreview(1, "A1 … A1"), "Verrà creata 1: A1 … A1");
    agreementRow("pt seriesPreview 1", pt.seriesPreview(1, "A1 … A1"), "Será criado 1: A1 … A1");

    // overfillMore gets only an int and prints the number itself; German "weiterer" and French
    // "autre" agree with an understood noun.
    agreementRow("de overfillMore 1", de.overfillMore(1), "… und 1 weiterer");
    agreementRow("fr overfillMore 1", fr.overfillMore(1), "… et 1 autre");
    agreementRow("fr overfillMore 2", fr.overfillMore(2), "… et 2 autres");
    agreementRow("it overfillMore 1", it.overfillMore(1), "… e 1 altro");
    // Italian changes the word order with the form: "e 1 altro" for one, "e altri 4" for more.
    agreementRow("it overfillMore 4", it.overfillMore(4), "… e altri 4");

    agreementRow("de labelsMore 1", de.labelsMore(1), "+1 weiteres");
    agreementRow("fr labelsMore 1", fr.labelsMore(1), "+1 autre");
    agreementRow("it labelsMore 1", it.labelsMore(1), "+1 altro");
    agreementRow("it labelsMore 3", it.labelsMore(3), "+3 altri");

    // The form follows the selected count, not the total: 1 of 3 is singular and 0 of 3 plural.
    agreementRow("es photoBatchSelectedCount 1 of 3", es.photoBatchSelectedCount(1, 3), "1 de 3 seleccionada");
    agreementRow("es photoBatchSelectedCount 0 of 3", es.photoBatchSelectedCount(0, 3), "0 de 3 seleccionadas");
    agreementRow("fr photoBatchSelectedCount 1 of 1", fr.photoBatchSelectedCount(1, 1), "1 sur 1 sélectionnée");
    agreementRow("it photoBatchSelectedCount 1 of 2", it.photoBatchSelectedCount(1, 2), "1 di 2 selezionato");
    agreementRow("pt photoBatchSelectedCount 1 of 3", pt.photoBatchSelectedCount(1, 3), "1 de 3 selecionada");
    agreementRow("pt photoBatchSelectedCount 2 of 3", pt.photoBatchSelectedCount(2, 3), "2 de 3 selecionadas");

    // Only the count decides between "Aggiunto" and "Aggiunti"; the name, colour and place are
    // printed as given.
    agreementRow("it quickAddDone 1", it.quickAddDone(1, "Mattoncino 2 x 4", "Rosso", "A1"),
                 "Aggiunto 1 × Mattoncino 2 x 4 (Rosso) → A1");
    agreementRow("it quickAddDone 2", it.quickAddDone(2, "Mattoncino 2 x 4", "Rosso", "A1"),
                 "Aggiunti 2 × Mattoncino 2 x 4 (Rosso) → A1");
}

// Lots ("lote", "lotto", "lot") are masculine; wanted-list rows ("fila", "riga", "ligne", "linha"),
// places ("ubicación", "posizione") and pieces ("pieza", "pièce", "peça") feminine.
void TestCountAgreement::gendersOfTheNounsMeant_data()
{
    agreementColumns();
    const auto &es = agreementTexts("es");
    const auto &it = agreementTexts("it");
    const auto &fr = agreementTexts("fr");
    const auto &pt = agreementTexts("pt");

    // The import dialog: the locations the file's remarks name, recognised for some of its lots.
    const QString esRest = QStringLiteral(" Los demás van a la ubicación de abajo, con el texto en sus notas.");
    // The noun and participle follow the count of matched lots, not the total: 3 of 5 gives
    // "Ubicaciones reconocidas", 1 of 5 the singular; the shared tail esRest is appended
    // unchanged.
    agreementRow("es importLocationsMatched 3 of 5", es.importLocationsMatched(3, 5),
                 "Ubicaciones reconocidas para 3 lotes de 5." + esRest);
    agreementRow("es importLocationsMatched 1 of 5", es.importLocationsMatched(1, 5),
                 "Ubicación reconocida para 1 lote de 5." + esRest);
    // A count of 0 takes the plural even when the total is 1.
    agreementRow("es importLocationsMatched 0 of 1", es.importLocationsMatched(0, 1),
                 "Ubicaciones reconocidas para 0 lotes de 1." + esRest);
    const QString itRest =
        QStringLiteral(" Per gli altri si usa la posizione qui sotto e il testo finisce nelle note.");
    agreementRow("it importLocationsMatched 3 of 5", it.importLocationsMatched(3, 5),
                 "Posizioni riconosciute per 3 lotti su 5." + itRest);
    agreementRow("it importLocationsMatched 1 of 5", it.importLocationsMatched(1, 5),
                 "Posizione riconosciuta per 1 lotto su 5." + itRest);
    // French has one expected row only, with "Reconnus" in the masculine plural.
    agreementRow("fr importLocationsMatched 3 of 5", fr.importLocationsMatched(3, 5),
                 "Reconnus pour 3 lots sur 5. Les autres vont à l'emplacement ci-dessous, avec le texte dans "
                 "leurs notes.");

    // The selection bars: lots, and wanted-list rows.
    agreementRow("es selectedCount 1 lot", es.selectedCount(1), "1 seleccionado");
    // The two selection bars differ only in gender: selectedCount counts lots, masculine
    // "seleccionado", while wantedSelectedCount counts rows, feminine "seleccionada".
    agreementRow("es wantedSelectedCount 1 row", es.wantedSelectedCount(1), "1 seleccionada");
    agreementRow("es wantedSelectedCount 3 rows", es.wantedSelectedCount(3), "3 seleccionadas");
    agreementRow("it selectedCount 3 lots", it.selectedCount(3), "3 selezionati");
    agreementRow("it wantedSelectedCount 1 row", it.wantedSelectedCount(1), "1 selezionata");
    agreementRow("it wantedSelectedCount 3 rows", it.wantedSelectedCount(3), "3 selezionate");
    agreementRow("fr wantedSelectedCount 1 row", fr.wantedSelectedCount(1), "1 sélectionnée");
    agreementRow("fr wantedSelectedCount 2 rows", fr.wantedSelectedCount(2), "2 sélectionnées");
    agreementRow("pt wantedSelectedCount 1 row", pt.wantedSelectedCount(1), "1 selecionada");
    agreementRow("pt wantedSelectedCount 4 rows", pt.wantedSelectedCount(4), "4 selecionadas");

    // The places of a series, as the filters of the places page name them.
    agreementRow("es seriesUsage", es.seriesUsage(3, 4), "en uso: 3 · vacías: 4");
    // The filter labels agree with the places, feminine plural in Spanish and Italian, whatever
    // the count.
    agreementRow("es seriesNearlyFull", es.seriesNearlyFull(2), "casi llenas: 2");
    agreementRow("it seriesUsage", it.seriesUsage(3, 4), "in uso: 3 · vuote: 4");
    agreementRow("it seriesNearlyFull", it.seriesNearlyFull(2), "quasi piene: 2");
    agreementRow("it seriesPreview 1", it.seriesPreview(1, "A1"), "Verrà creata 1: A1");
    agreementRow("it seriesPreview 3", it.seriesPreview(3, "A1 – A3"), "Verranno create 3: A1 – A3");
    // For one sibling the text names no number ("la otra ubicación"); for three it prints the
    // count and switches to the plural.
    agreementRow("es innerSizeSiblings 1", es.innerSizeSiblings(1, "Armario"),
                 "Mismas medidas para la otra ubicación de este tipo en Armario");
    agreementRow("es innerSizeSiblings 3", es.innerSizeSiblings(3, "Armario"),
                 "Mismas medidas para las otras 3 ubicaciones de este tipo en Armario");

    // "… and 2 more" after the containers ("contenitori") that would go over capacity.
    agreementRow("it overfillMore 1", it.overfillMore(1), "… e 1 altro");
    // Repeated from countsWithoutANoun as a row of its own, here for the containers: "altri" stays
    // masculine.
    agreementRow("it overfillMore 2", it.overfillMore(2), "… e altri 2");

    // The pieces added by the quick-add panel.
    agreementRow("es quickAddDone 1", es.quickAddDone(1, "Brick 2 x 4", "Red", "Box"),
                 "Añadida 1 × Brick 2 x 4 (Red) → Box");
    // Spanish, French and Portuguese use the feminine plural for pieces added; the Italian row
    // below expects the masculine "Aggiunti".
    agreementRow("es quickAddDone 3", es.quickAddDone(3, "Brick 2 x 4", "Red", "Box"),
                 "Añadidas 3 × Brick 2 x 4 (Red) → Box");
    agreementRow("fr quickAddDone 1", fr.quickAddDone(1, "Brick 2 x 4", "Red", "Box"),
                 "Ajoutée 1 × Brick 2 x 4 (Red) → Box");
    agreementRow("fr quickAddDone 3", fr.quickAddDone(3, "Brick 2 x 4", "Red", "Box"),
                 "Ajoutées 3 × Brick 2 x 4 (Red) → Box");
    agreementRow("pt quickAddDone 1", pt.quickAddDone(1, "Brick 2 x 4", "Red", "Box"),
                 "Adicionada 1 × Brick 2 x 4 (Red) → Box");
    agreementRow("pt quickAddDone 3", pt.quickAddDone(3, "Brick 2 x 4", "Red", "Box"),
                 "Adicionadas 3 × Brick 2 x 4 (Red) → Box");
    agreementRow("it quickAddDone 3", it.quickAddDone(3, "Brick 2 x 4", "Red", "Box"),
                 "Aggiunti 3 × Brick 2 x 4 (Red) → Box");

    // The sides of a sync question: the copy (feminine) saved by another computer, and either
    // side's counts that cannot be read (this computer's archive, or the copy).
    agreementRow("es syncSideSaved", es.syncSideSaved("Laptop", "2/3/2027"), "Guardada por Laptop el 2/3/2027");
    // The participle takes the gender of the copy even where the computer that saved it is
    // unknown; the date is passed as an already formatted string.
    agreementRow("es syncSideSavedUnknown", es.syncSideSavedUnknown(), "Guardada por otro ordenador");
    agreementRow("pt syncSideSaved", pt.syncSideSaved("Laptop", "2/3/2027"), "Salva por Laptop em 2/3/2027");
    agreementRow("pt syncSideSavedUnknown", pt.syncSideSavedUnknown(), "Salva por outro computador");
    agreementRow("it syncSideSaved", it.syncSideSaved("Laptop", "2/3/2027"), "Salvata da Laptop il 2/3/2027");
    // A text that takes no arguments, checked for the exact Portuguese word.
    agreementRow("pt syncIncompleteUncounted", pt.syncIncompleteUncounted(), "ilegível");
}

// Runs the tests without creating an application object, so nothing called from these rows can
// rely on one.
QTEST_APPLESS_MAIN(TestCountAgreement)
#include "tst_count_agreement.moc"
