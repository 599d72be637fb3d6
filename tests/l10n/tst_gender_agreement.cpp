#include <map>
#include <memory>

#include <QString>
#include <QTest>

#include "l10n/app_localizations.h"
#include "l10n/localizations_delegate.h"

using kelvara::l10n::AppLocale;
using kelvara::l10n::AppLocalizations;

namespace {

const AppLocalizations &genderTexts(const char *language)
{
    static std::map<QString, std::shared_ptr<const AppLocalizations>> catalogues;
    auto &catalogue = catalogues[QString::fromLatin1(language)];
    if (!catalogue)
        catalogue = kelvara::l10n::lookupAppLocalizations(AppLocale::fromString(QString::fromLatin1(language)));
    return *catalogue;
}

} // namespace

// A participle or an adjective takes the gender of the noun it speaks of, also where that noun is
// understood: lots ("lote", "lotto", "lot") are masculine, wanted-list rows ("fila", "riga",
// "ligne", "linha"), places ("ubicación", "posizione") and pieces ("pieza", "pièce", "peça")
// feminine.
class TestGenderAgreement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void texts_data();
    void texts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }
};

void TestGenderAgreement::texts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char *name, const QString &actual, const QString &expected) {
        QTest::newRow(name) << actual << expected;
    };
    const auto &es = genderTexts("es");
    const auto &it = genderTexts("it");
    const auto &fr = genderTexts("fr");
    const auto &pt = genderTexts("pt");

    // The import dialog: the locations the file's remarks name, recognised for some of its lots.
    const QString esRest = QStringLiteral(" Los demás van a la ubicación de abajo, con el texto en sus notas.");
    row("es importLocationsMatched 3 of 5", es.importLocationsMatched(3, 5),
        "Ubicaciones reconocidas para 3 lotes de 5." + esRest);
    row("es importLocationsMatched 1 of 5", es.importLocationsMatched(1, 5),
        "Ubicación reconocida para 1 lote de 5." + esRest);
    row("es importLocationsMatched 0 of 1", es.importLocationsMatched(0, 1),
        "Ubicaciones reconocidas para 0 lotes de 1." + esRest);
    const QString itRest = QStringLiteral(" Per gli altri si usa la posizione qui sotto e il testo finisce nelle note.");
    row("it importLocationsMatched 3 of 5", it.importLocationsMatched(3, 5),
        "Posizioni riconosciute per 3 lotti su 5." + itRest);
    row("it importLocationsMatched 1 of 5", it.importLocationsMatched(1, 5),
        "Posizione riconosciuta per 1 lotto su 5." + itRest);
    row("fr importLocationsMatched 3 of 5", fr.importLocationsMatched(3, 5),
        "Reconnus pour 3 lots sur 5. Les autres vont à l'emplacement ci-dessous, avec le texte dans leurs notes.");

    // The selection bars: lots, and wanted-list rows.
    row("es selectedCount 1 lot", es.selectedCount(1), "1 seleccionado");
    row("es wantedSelectedCount 1 row", es.wantedSelectedCount(1), "1 seleccionada");
    row("es wantedSelectedCount 3 rows", es.wantedSelectedCount(3), "3 seleccionadas");
    row("it selectedCount 3 lots", it.selectedCount(3), "3 selezionati");
    row("it wantedSelectedCount 1 row", it.wantedSelectedCount(1), "1 selezionata");
    row("it wantedSelectedCount 3 rows", it.wantedSelectedCount(3), "3 selezionate");
    row("fr wantedSelectedCount 1 row", fr.wantedSelectedCount(1), "1 sélectionnée");
    row("fr wantedSelectedCount 2 rows", fr.wantedSelectedCount(2), "2 sélectionnées");
    row("pt wantedSelectedCount 1 row", pt.wantedSelectedCount(1), "1 selecionada");
    row("pt wantedSelectedCount 4 rows", pt.wantedSelectedCount(4), "4 selecionadas");

    // The places of a series, as the filters of the places page name them.
    row("es seriesUsage", es.seriesUsage(3, 4), "en uso: 3 · vacías: 4");
    row("es seriesNearlyFull", es.seriesNearlyFull(2), "casi llenas: 2");
    row("it seriesUsage", it.seriesUsage(3, 4), "in uso: 3 · vuote: 4");
    row("it seriesNearlyFull", it.seriesNearlyFull(2), "quasi piene: 2");
    row("it seriesPreview 1", it.seriesPreview(1, "A1"), "Verrà creata 1: A1");
    row("it seriesPreview 3", it.seriesPreview(3, "A1 – A3"), "Verranno create 3: A1 – A3");
    row("es innerSizeSiblings 1", es.innerSizeSiblings(1, "Armario"),
        "Mismas medidas para la otra ubicación de este tipo en Armario");
    row("es innerSizeSiblings 3", es.innerSizeSiblings(3, "Armario"),
        "Mismas medidas para las otras 3 ubicaciones de este tipo en Armario");

    // "… and 2 more" after the containers ("contenitori") that would go over capacity.
    row("it overfillMore 1", it.overfillMore(1), "… e 1 altro");
    row("it overfillMore 2", it.overfillMore(2), "… e altri 2");

    // The pieces added by the quick-add panel.
    row("es quickAddDone 1", es.quickAddDone(1, "Brick 2 x 4", "Red", "Box"), "Añadida 1 × Brick 2 x 4 (Red) → Box");
    row("es quickAddDone 3", es.quickAddDone(3, "Brick 2 x 4", "Red", "Box"), "Añadidas 3 × Brick 2 x 4 (Red) → Box");
    row("fr quickAddDone 1", fr.quickAddDone(1, "Brick 2 x 4", "Red", "Box"), "Ajoutée 1 × Brick 2 x 4 (Red) → Box");
    row("fr quickAddDone 3", fr.quickAddDone(3, "Brick 2 x 4", "Red", "Box"), "Ajoutées 3 × Brick 2 x 4 (Red) → Box");
    row("pt quickAddDone 1", pt.quickAddDone(1, "Brick 2 x 4", "Red", "Box"), "Adicionada 1 × Brick 2 x 4 (Red) → Box");
    row("pt quickAddDone 3", pt.quickAddDone(3, "Brick 2 x 4", "Red", "Box"),
        "Adicionadas 3 × Brick 2 x 4 (Red) → Box");
    row("it quickAddDone 3", it.quickAddDone(3, "Brick 2 x 4", "Red", "Box"), "Aggiunti 3 × Brick 2 x 4 (Red) → Box");

    // The sides of a sync question: the copy (feminine) saved by another computer, and either
    // side's counts that cannot be read (this computer's archive, or the copy).
    row("es syncSideSaved", es.syncSideSaved("Laptop", "2/3/2027"), "Guardada por Laptop el 2/3/2027");
    row("es syncSideSavedUnknown", es.syncSideSavedUnknown(), "Guardada por otro ordenador");
    row("pt syncSideSaved", pt.syncSideSaved("Laptop", "2/3/2027"), "Salva por Laptop em 2/3/2027");
    row("pt syncSideSavedUnknown", pt.syncSideSavedUnknown(), "Salva por outro computador");
    row("it syncSideSaved", it.syncSideSaved("Laptop", "2/3/2027"), "Salvata da Laptop il 2/3/2027");
    row("pt syncIncompleteUncounted", pt.syncIncompleteUncounted(), "ilegível");
}

QTEST_APPLESS_MAIN(TestGenderAgreement)
#include "tst_gender_agreement.moc"
