/*
 * Pins the exact wording of many catalogue messages in all six languages, grouped by the screen
 * that shows them: exchange formats, labels, photo recognition, sync and storage views. Each
 * *_data slot fills rows of actual and expected strings through the helpers below, and its paired
 * slot runs the shared compare once per row. Catalogues are loaded on first use and cached per
 * language for the whole run. The four slots without data check properties that must hold in every
 * language, such as a fixed service name or how often a placeholder appears.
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

// The per-language loops check only these codes, so a new language needs an entry here. A code
// that lookupAppLocalizations does not support makes l10n throw.
const char *const kLanguages[] = {"de", "en", "es", "fr", "it", "pt"};

// Returns a catalogue cached for the rest of the process. operator[] inserts an empty pointer on
// the first call, which triggers the single lookup. If the lookup throws, the entry stays empty
// and the next call tries again. The returned reference stays valid because the static map is
// never erased and std::map nodes do not move.
const AppLocalizations &l10n(const char *language)
{
    static std::map<QString, std::shared_ptr<const AppLocalizations>> catalogues;
    auto &catalogue = catalogues[QString::fromLatin1(language)];
    if (!catalogue)
        catalogue = kelvara::l10n::lookupAppLocalizations(AppLocale::fromString(QString::fromLatin1(language)));
    return *catalogue;
}

// Must run at the start of each *_data slot, before any row; the column names must match the
// QFETCH names in compare.
void addColumns()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
}

// Appends one row whose columns are the catalogue's output and the literal it must equal; the text
// is computed while the data is built, not when the test runs.
void row(const char *name, const QString &actual, const QString &expected)
{
    QTest::newRow(name) << actual << expected;
}

} // namespace

// The texts of the exchange formats, labels, part recognition, synchronisation and the other
// storage views at the edges their screens reach: counts of 0, 1 and 2, empty values, values the
// caller formats, and the word order and quotation marks of each language.
class TestMessagesMore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exchangeFormats_data();
    // QTest pairs each test slot with the *_data slot of the same name and runs it once per row.
    void exchangeFormats() { compare(); }
    void labels_data();
    void labels() { compare(); }
    void recognition_data();
    void recognition() { compare(); }
    void sync_data();
    void sync() { compare(); }
    void storageViews_data();
    void storageViews() { compare(); }

    // These four slots take no data table and loop over languages themselves.
    void serviceNameStaysTheSame();
    void consentNamesTheCaptureButton();
    void calibrationShowsTheNewValueTwice();
    void batchAddedMatchesSavedWhereTheyShareTheText();

private:
    // Shared body for all table-driven slots. A mismatch names the row, so each row tag says
    // language, message and the case checked.
    void compare()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }
};

void TestMessagesMore::exchangeFormats_data()
{
    // The rows test plural agreement at counts 1 and 2, with the caller's colour code or part list
    // inserted unchanged.
    addColumns();
    const auto &en = l10n("en");
    row("en importSkippedItems 1", en.importSkippedItems(1), "1 item is not a part (sets, minifigures…) and will be skipped.");
    row("en importSkippedItems 2", en.importSkippedItems(2), "2 items are not parts (sets, minifigures…) and will be skipped.");
    row("it importSkippedItems 2", l10n("it").importSkippedItems(2), "2 articoli non sono parti (set, minifigure…) e vengono saltati.");
    row("de importUnknownColors 1", l10n("de").importUnknownColors(1, "#30"), "1 Posten hat eine unbekannte BrickLink-Farbe (#30) und wird übersprungen.");
    row("de importUnknownColors 2", l10n("de").importUnknownColors(2, "#30"), "2 Posten haben eine unbekannte BrickLink-Farbe (#30) und werden übersprungen.");
    row("es importUnknownColors 2", l10n("es").importUnknownColors(2, "#30"), "2 lotes tienen un color de BrickLink desconocido (#30) y se omitirán.");
    row("fr importUnknownColors 2", l10n("fr").importUnknownColors(2, "#30"), "2 lots ont une couleur BrickLink inconnue (#30) et seront ignorés.");
    row("pt importUnknownColors 1", l10n("pt").importUnknownColors(1, "#30"), "1 lote tem uma cor do BrickLink desconhecida (#30) e será ignorado.");
    row("pt importUnknownColors 2", l10n("pt").importUnknownColors(2, "#30"), "2 lotes têm uma cor do BrickLink desconhecida (#30) e serão ignorados.");
    // The caller builds the per-colour fragments with importUnknownColorLots, joins them with ",
    // ", and passes them as the detail. The total 4 drives the plural apart from the fragment
    // counts 3 and 1.
    row("it importUnknownColors with lots", l10n("it").importUnknownColors(4, l10n("it").importUnknownColorLots("#241", 3) + ", " + l10n("it").importUnknownColorLots("#117", 1)),
        "4 lotti hanno un colore BrickLink sconosciuto (#241: 3 lotti, #117: 1 lotto) e vengono saltati.");
    row("en exportRecolored 12", en.exportRecolored(12, "Pearl Titanium", "Pearl Dark Gray"),
        "12 lots of Pearl Titanium are written as BrickLink's Pearl Dark Gray.");
    row("de exportRecolored 1", l10n("de").exportRecolored(1, "Pastel Blue", "Maersk Blue"),
        "1 Posten in Pastel Blue wird als Maersk Blue von BrickLink geschrieben.");
    row("fr wantedRecolored 2", l10n("fr").wantedRecolored(2, "Medium Bluish Violet", "Medium Violet"),
        "2 lignes en Medium Bluish Violet sont écrites comme Medium Violet de BrickLink.");
    // The part list arrives already shortened by the caller, ellipsis included; the message
    // inserts it unchanged.
    row("en importUnknownParts 1", en.importUnknownParts(1, "3001"),
        "1 part number is not in the catalog (3001): imported anyway, without name or image. BrickLink and Rebrickable sometimes number the same part differently.");
    row("fr importUnknownParts 7", l10n("fr").importUnknownParts(7, "1, 2, 3, 4, 5…"),
        "7 numéros de pièce ne sont pas dans le catalogue (1, 2, 3, 4, 5…) : importés quand même, sans nom ni image. BrickLink et Rebrickable numérotent parfois la même pièce différemment.");
    // What is imported anyway is the part number of the sentence: one takes the singular.
    row("de importUnknownParts 1", l10n("de").importUnknownParts(1, "3001"),
        "1 Teilenummer ist nicht im Katalog (3001): trotzdem importiert, ohne Name und Bild. BrickLink und Rebrickable nummerieren dasselbe Teil manchmal unterschiedlich.");
    // Spanish and Portuguese change verb and participle between the 1 and 2 rows, and Italian also
    // changes the noun ("codice", "codici").
    row("es importUnknownParts 1", l10n("es").importUnknownParts(1, "3001"),
        "1 número de pieza no está en el catálogo (3001): se importa igualmente, sin nombre ni imagen. BrickLink y Rebrickable a veces numeran la misma pieza de forma distinta.");
    row("es importUnknownParts 2", l10n("es").importUnknownParts(2, "3001, 3002"),
        "2 números de pieza no están en el catálogo (3001, 3002): se importan igualmente, sin nombre ni imagen. BrickLink y Rebrickable a veces numeran la misma pieza de forma distinta.");
    row("fr importUnknownParts 1", l10n("fr").importUnknownParts(1, "3001"),
        "1 numéro de pièce n'est pas dans le catalogue (3001) : importé quand même, sans nom ni image. BrickLink et Rebrickable numérotent parfois la même pièce différemment.");
    row("it importUnknownParts 1", l10n("it").importUnknownParts(1, "3001"),
        "1 codice non è nel catalogo (3001): viene importato lo stesso, senza nome né immagine. BrickLink e Rebrickable a volte numerano diversamente la stessa parte.");
    row("it importUnknownParts 2", l10n("it").importUnknownParts(2, "3001, 3002"),
        "2 codici non sono nel catalogo (3001, 3002): vengono importati lo stesso, senza nome né immagine. BrickLink e Rebrickable a volte numerano diversamente la stessa parte.");
    row("pt importUnknownParts 1", l10n("pt").importUnknownParts(1, "3001"),
        "1 número de peça não está no catálogo (3001): importado mesmo assim, sem nome nem imagem. BrickLink e Rebrickable às vezes numeram a mesma peça de forma diferente.");
    row("pt importUnknownParts 2", l10n("pt").importUnknownParts(2, "3001, 3002"),
        "2 números de peça não estão no catálogo (3001, 3002): importados mesmo assim, sem nome nem imagem. BrickLink e Rebrickable às vezes numeram a mesma peça de forma diferente.");
    // In English the total decides the noun, so "0 of 1" reads "lot".
    row("en importLocationsMatched 0 of 1", en.importLocationsMatched(0, 1),
        "Recognized for 0 of 1 lot. The others go to the location below, with the text in their notes.");
    row("fr importLocationsMatched 3 of 12", l10n("fr").importLocationsMatched(3, 12),
        "Reconnus pour 3 lots sur 12. Les autres vont à l'emplacement ci-dessous, avec le texte dans leurs notes.");
    // The piece count is passed twice: as a number that picks the plural and as a string the
    // caller formatted, which is printed as is. The lot count 12345 is formatted by the catalogue
    // as "12,345".
    row("en importSummary formatted pieces", en.importSummary(12345, 1234567, "1,234,567"),
        "12,345 lots, 1,234,567 pieces. Identical lots already in the same location are added up.");
    row("de importSummary 1", l10n("de").importSummary(1, 3, "3"), "1 Posten, 3 Teile. Gleiche Posten am selben Lagerort werden addiert.");
    row("en importWantedSummary 1", en.importWantedSummary(1, 4, "4"), "1 row, 4 pieces. Identical rows already in the wanted list are added up.");
    // An empty detail still leaves the separator, so the text ends with ": ".
    row("en importFailed empty", en.importFailed(""), "Could not read the file: ");
    row("en exportFailed empty", en.exportFailed(""), "Export failed: ");
    // French puts a space before the colon.
    row("fr exportFailed", l10n("fr").exportFailed("disque plein"), "Échec de l'export : disque plein");
    row("en exportDone 0", en.exportDone(0, "/tmp/parts.xml"), "Exported 0 lots to /tmp/parts.xml.");
    row("en exportDone 1", en.exportDone(1, "/tmp/parts.xml"), "Exported 1 lot to /tmp/parts.xml.");
    // Zero takes the plural ("Exportados", "lotes") in Spanish, as in English at 479.
    row("es exportDone 0", l10n("es").exportDone(0, "a.csv"), "Exportados 0 lotes a a.csv.");
    row("it exportDone 1", l10n("it").exportDone(1, "a.csv"), "Esportato 1 lotto in a.csv.");
    row("en wantedCopied 0", en.wantedCopied(0), "0 rows copied to the clipboard.");
    row("pt wantedCopied 0", l10n("pt").wantedCopied(0), "0 linhas copiadas para a área de transferência.");
    row("de exportSkippedColors 2", l10n("de").exportSkippedColors(2), "2 Posten übersprungen: Farbe ohne BrickLink-Entsprechung.");
    row("en exportTitle 1", en.exportTitle(1), "Export 1 lot");
    row("de wantedExportTitle 3", l10n("de").wantedExportTitle(3), "3 Zeilen exportieren");
    row("de importTitle", l10n("de").importTitle("teile.csv"), "teile.csv importieren");
    // The native-format label is the same literal in every language.
    for (const char *language : kLanguages) {
        const QByteArray name = QByteArray(language) + " exchangeFormatBrickStore";
        row(name.constData(), l10n(language).exchangeFormatBrickStore(), "BrickStore (.bsx)");
    }
    // Unlike the native-format label, this one is translated, with different word order in German
    // and Portuguese.
    row("de exchangeFormatBrickLink", l10n("de").exchangeFormatBrickLink(), "BrickLink-XML");
    row("pt exchangeFormatBrickLink", l10n("pt").exchangeFormatBrickLink(), "XML do BrickLink");
}

void TestMessagesMore::labels_data()
{
    // labelsSummary picks the plural of each noun from its own count, so rows mix 1 and 2 or more
    // on each side.
    addColumns();
    const auto &en = l10n("en");
    row("en labelsSummary 1 1", en.labelsSummary(1, 1), "1 label on 1 page");
    row("en labelsSummary 2 1", en.labelsSummary(2, 1), "2 labels on 1 page");
    row("en labelsSummary 1 3", en.labelsSummary(1, 3), "1 label on 3 pages");
    row("en labelsSummary 30 2", en.labelsSummary(30, 2), "30 labels on 2 pages");
    // Zero takes the plural in all six languages, French included.
    row("de labelsSummary 0 0", l10n("de").labelsSummary(0, 0), "0 Etiketten auf 0 Seiten");
    row("en labelsSummary 0 0", en.labelsSummary(0, 0), "0 labels on 0 pages");
    row("es labelsSummary 0 0", l10n("es").labelsSummary(0, 0), "0 etiquetas en 0 páginas");
    row("fr labelsSummary 0 0", l10n("fr").labelsSummary(0, 0), "0 étiquettes sur 0 pages");
    row("it labelsSummary 0 0", l10n("it").labelsSummary(0, 0), "0 etichette su 0 pagine");
    row("pt labelsSummary 0 0", l10n("pt").labelsSummary(0, 0), "0 etiquetas em 0 páginas");
    row("fr labelsSummary 1 2", l10n("fr").labelsSummary(1, 2), "1 étiquette sur 2 pages");
    row("it labelsSummary 2 1", l10n("it").labelsSummary(2, 1), "2 etichette su 1 pagina");
    // labelsMore groups digits itself: 12345 becomes "12,345".
    row("en labelsMore 4", en.labelsMore(4), "+4 more");
    row("en labelsMore 12345", en.labelsMore(12345), "+12,345 more");
    // The page name is passed in from the catalogue's own page message, so the sheet text uses the
    // local name, e.g. Spanish Letter becomes "Carta" while French keeps "Letter".
    row("en labelsSheetDescription A4", en.labelsSheetDescription("70 × 37", 24, en.labelsPageA4()), "70 × 37 mm · 24 per A4 sheet");
    row("de labelsSheetDescription A4", l10n("de").labelsSheetDescription("70 × 37", 24, l10n("de").labelsPageA4()), "70 × 37 mm · 24 pro A4-Bogen");
    row("es labelsSheetDescription Letter", l10n("es").labelsSheetDescription("66,7 × 25,4", 30, l10n("es").labelsPageLetter()),
        "66,7 × 25,4 mm · 30 por hoja Carta");
    row("fr labelsSheetDescription Letter", l10n("fr").labelsSheetDescription("70 × 37", 24, l10n("fr").labelsPageLetter()),
        "70 × 37 mm · 24 par planche Letter");
    row("it labelsPageLetter", l10n("it").labelsPageLetter(), "Lettera");
    row("pt labelsPageLetter", l10n("pt").labelsPageLetter(), "Carta");
    row("de labelsFormat", l10n("de").labelsFormat(), "Format");
    row("it labelsFormat", l10n("it").labelsFormat(), "Formato");
    row("fr labelsPreview", l10n("fr").labelsPreview(), "Aperçu");
    row("es labelsPage", l10n("es").labelsPage(), "Página");
    row("fr labelsPage", l10n("fr").labelsPage(), "Page");
    // Roll size and the A4 name read the same in every language; only the size string comes from
    // the caller.
    for (const char *language : kLanguages) {
        const QByteArray name = QByteArray(language) + " labelsRollDescription";
        row(name.constData(), l10n(language).labelsRollDescription("62 × 29"), "62 × 29 mm");
        const QByteArray a4 = QByteArray(language) + " labelsPageA4";
        row(a4.constData(), l10n(language).labelsPageA4(), "A4");
    }
    row("en labelsStartAtHelp 24", en.labelsStartAtHelp(24), "To reuse a partly used sheet: 1 to 24, counting by rows.");
    row("en labelsFailed empty", en.labelsFailed(""), "Couldn't create the PDF: ");
    row("en labelsSaved", en.labelsSaved("/home/me/labels.pdf"), "PDF saved to /home/me/labels.pdf");
}

void TestMessagesMore::recognition_data()
{
    // Photo batch messages move the count to different places, e.g. inside the sentence in Spanish
    // and Portuguese.
    addColumns();
    const auto &en = l10n("en");
    row("en photoBatchPending 1", en.photoBatchPending(1), "1 more photo to recognize");
    row("en photoBatchPending 2", en.photoBatchPending(2), "2 more photos to recognize");
    row("es photoBatchPending 1", l10n("es").photoBatchPending(1), "Queda 1 foto por reconocer");
    row("pt photoBatchPending 2", l10n("pt").photoBatchPending(2), "Faltam reconhecer 2 fotos");
    row("en photoBatchMissingColors 1", en.photoBatchMissingColors(1), "1 row without a color: tap it to choose one");
    row("en photoBatchMissingColors 2", en.photoBatchMissingColors(2), "2 rows without a color: tap them to choose one");
    row("en photoBatchOtherCandidates 1", en.photoBatchOtherCandidates(1), "1 other suggestion");
    row("en photoBatchOtherCandidates 4", en.photoBatchOtherCandidates(4), "4 other suggestions");
    row("en photoBatchSelectedCount 0", en.photoBatchSelectedCount(0, 5), "0 of 5 selected");
    // French makes the participle feminine and singular at 1 of 1.
    row("fr photoBatchSelectedCount 1", l10n("fr").photoBatchSelectedCount(1, 1), "1 sur 1 sélectionnée");
    // German groups thousands with a dot: 12345 gives "12.345".
    row("de photoBatchSelectedCount 0", l10n("de").photoBatchSelectedCount(0, 12345), "0 von 12.345 ausgewählt");
    row("en photoBatchFinish", en.photoBatchFinish(12), "Done (12)");
    row("en photoBatchAddSelected", en.photoBatchAddSelected(1000), "Add selected (1,000)");
    row("en photoBatchAdded 1", en.photoBatchAdded(1), "1 part added");
    row("it photoBatchAdded 3", l10n("it").photoBatchAdded(3), "3 pezzi aggiunti");
    row("en photoBatchSaved 0", en.photoBatchSaved(0), "Added 0 parts");
    row("en photoBatchSaved 1", en.photoBatchSaved(1), "Added 1 part");
    row("en photoLikelyColor", en.photoLikelyColor("Reddish Brown", "87%"), "Likely color: Reddish Brown (87%)");
    // The percentage string comes formatted from the caller, with French spacing; the message adds
    // its own space before the colon.
    row("fr photoLikelyColor", l10n("fr").photoLikelyColor("Rouge", "87 %"), "Couleur probable : Rouge (87 %)");
    row("en photoCameraFailed empty", en.photoCameraFailed(""), "Can't use the camera: ");
    row("fr photoCameraFailed", l10n("fr").photoCameraFailed("CameraAccessDenied"), "Impossible d'utiliser l'appareil photo : CameraAccessDenied");
    row("en scanUnavailable", en.scanUnavailable("NotReadable"), "Camera unavailable: NotReadable");
    row("en photoFailed", en.photoFailed("timeout"), "Recognition failed: timeout");
    row("es photoBatchDiscard", l10n("es").photoBatchDiscard(), "Descartar");
    row("pt photoBatchDiscard", l10n("pt").photoBatchDiscard(), "Descartar");
    row("es photoBatchSkip", l10n("es").photoBatchSkip(), "Saltar");
    row("pt photoConsentAccept", l10n("pt").photoConsentAccept(), "Continuar");
    // The German text must match the colour-wheel message, so changing either means changing both.
    row("de photoBatchPickColor", l10n("de").photoBatchPickColor(), l10n("de").colorWheelOpen());
    row("fr photoBatchPickColor", l10n("fr").photoBatchPickColor(), "Choisir la couleur");
    row("it photoConsentTitle", l10n("it").photoConsentTitle(), "Riconoscimento da foto");
}

void TestMessagesMore::sync_data()
{
    // Sync texts insert names, times and dates exactly as the caller formats them.
    addColumns();
    const auto &en = l10n("en");
    // An empty account name is inserted as is, with no fallback word, leaving " ." at the end.
    row("en onlineLinked unknown account", en.onlineLinked(""), "Sync activated with the account .");
    row("en onlineLinked", en.onlineLinked("anna"), "Sync activated with the account anna.");
    row("en onlinePairingValid", en.onlinePairingValid("9:05"), "Valid for 9:05");
    row("de onlinePairingValid", l10n("de").onlinePairingValid("9:05"), "Noch 9:05 gültig");
    row("fr onlinePairingValid", l10n("fr").onlinePairingValid("0:59"), "Valable encore 0:59");
    row("en onlineUploadsToday", en.onlineUploadsToday(1200, 5000), "Uploads today: 1,200/5,000");
    row("en onlineDevicesCount 0 of 3", en.onlineDevicesCount(0, 3), "Devices: 0/3");
    row("fr onlineDevicesCount", l10n("fr").onlineDevicesCount(2, 3), "Appareils : 2/3");
    // Spanish and Portuguese device counts are compared to each other rather than to a literal.
    row("es onlineDevicesCount", l10n("es").onlineDevicesCount(2, 3), l10n("pt").onlineDevicesCount(2, 3));
    row("en onlineSpaceUsed", en.onlineSpaceUsed("12.5 MB", "1 GB"), "Space: 12.5 MB of 1 GB");
    row("en onlineRevokeConfirm", en.onlineRevokeConfirm("Anna's tablet"), "Unlink \"Anna's tablet\"? A new code will be needed to link it again.");
    // Each language wraps the device name in its own quotation marks: low-high German, angle
    // quotes in Spanish and Italian, spaced angle quotes in French, curly quotes in Portuguese.
    row("de onlineRevokeConfirm", l10n("de").onlineRevokeConfirm("Tablet"), "„Tablet“ trennen? Zum erneuten Verbinden ist ein neuer Code nötig.");
    row("es onlineRevokeConfirm", l10n("es").onlineRevokeConfirm("Tablet"), "¿Desvincular «Tablet»? Para volver a vincularlo hará falta un código nuevo.");
    row("fr onlineRevokeConfirm", l10n("fr").onlineRevokeConfirm("Tablet"), "Déconnecter « Tablet » ? Un nouveau code sera nécessaire pour le reconnecter.");
    row("it onlineRevokeConfirm", l10n("it").onlineRevokeConfirm("Tablet"), "Scollegare «Tablet»? Per ricollegarlo servirà un nuovo codice.");
    row("pt onlineRevokeConfirm", l10n("pt").onlineRevokeConfirm("Tablet"), "Desconectar “Tablet”? Para conectá-lo de novo será preciso um código novo.");
    row("en syncDownloaded", en.syncDownloaded("Laptop", "Dec 14, 2026 14:05"), "Downloaded the version saved by Laptop on Dec 14, 2026 14:05.");
    row("it syncDownloaded", l10n("it").syncDownloaded("Laptop", "14 dic 2026 14:05"), "Scaricata la versione di Laptop del 14 dic 2026 14:05.");
    // The date text is inserted after "on" unchanged, even when the caller passes a word such as
    // "today".
    row("en syncConflictMessage", en.syncConflictMessage("Laptop", "today"),
        "You have unsynced changes, but the cloud has a newer version saved by Laptop on today. Which one do you want to keep? The other is kept as a backup copy.");
    row("en syncDownloadedKept", en.syncDownloadedKept("Laptop", "Dec 14, 2026 14:05", "kelvara-20261214-130500-r000003.db"),
        "Downloaded the version saved by Laptop on Dec 14, 2026 14:05. This computer's previous archive is kept as kelvara-20261214-130500-r000003.db.");
    row("fr syncLinkAgainMessage", l10n("fr").syncLinkAgainMessage("kelvara.example"),
        "Kelvara Online a une nouvelle adresse (kelvara.example) : cet appareil doit y être connecté à nouveau.");
    row("en syncFailed empty", en.syncFailed(""), "Sync failed: ");
    row("en onlineLastSeen", en.onlineLastSeen("Dec 1, 2026 09:30"), "Last seen: Dec 1, 2026 09:30");
    row("de onlineCodeLabel", l10n("de").onlineCodeLabel(), "Code");
    row("pt onlineCodeLabel", l10n("pt").onlineCodeLabel(), "Código");
    row("es onlineThisDevice", l10n("es").onlineThisDevice(), "Este dispositivo");
    row("pt onlineThisDevice", l10n("pt").onlineThisDevice(), "Este dispositivo");
    row("es onlineDevices", l10n("es").onlineDevices(), l10n("pt").onlineDevices());
}

void TestMessagesMore::storageViews_data()
{
    // Storage-view rows cover placement, overfill, calibration, occupancy, grid and where-is
    // texts.
    addColumns();
    const auto &en = l10n("en");
    // Zero takes the plural, one the singular.
    row("en placementApply 0", en.placementApply(0), "Place 0 lots");
    row("en placementApply 1", en.placementApply(1), "Place 1 lot");
    row("en placementApply 2", en.placementApply(2), "Place 2 lots");
    // Only the first count picks the plural of "lot"; the suggestion count is inserted as a bare
    // number.
    row("en placementSummary 1", en.placementSummary(1, 0), "1 lot without a location: 0 with a suggestion. Tap a lot to pick another place.");
    row("de placementSummary 5", l10n("de").placementSummary(5, 3),
        "5 Posten ohne Lagerort: 3 mit Vorschlag. Tippe auf einen Posten, um einen anderen Platz zu wählen.");
    // The count also switches the demonstrative and the noun: "this container" at 1, "these
    // containers" at 2.
    row("en overfillMessage 1", en.overfillMessage(1), "By the estimate, this container would go over capacity:");
    row("en overfillMessage 2", en.overfillMessage(2), "By the estimate, these containers would go over capacity:");
    row("en overfillMore", en.overfillMore(3), "… and 3 more");
    // The dash is whatever the caller passes when there is no current estimate; the message
    // inserts it like any value.
    row("en overfillLine no estimate", en.overfillLine("Cabinet › A1", "—", "110%"), "Cabinet › A1: — → 110%");
    row("fr overfillLine no estimate", l10n("fr").overfillLine("Meuble › A1", "—", "110 %"), "Meuble › A1 : — → 110 %");
    row("de overfillLine", l10n("de").overfillLine("Schrank › A1", "80 %", "104 %"), "Schrank › A1: 80 % → 104 %");
    // The new value appears twice in the sentence; calibrationShowsTheNewValueTwice checks that
    // count for every language.
    row("en calibrateMessage", en.calibrateMessage("A1", "62%", "55%"),
        "If A1 is full now, its pieces take up 62% of the inside volume. The fill factor changes from 55% to 62% and applies to all containers.");
    row("en calibrateUnknownWarning 1", en.calibrateUnknownWarning(1), "1 piece has no known size: the factor will come out lower than it really is.");
    row("en calibrateDone", en.calibrateDone("62%"), "Fill factor: 62%");
    row("en occupancyDetails", en.occupancyDetails("1,234", "2,000", "3,077", "65%"),
        "Estimate: pieces take up 1,234 of 2,000 cm³ (3,077 cm³ × fill factor 65%)");
    row("en occupancyUnknown 1", en.occupancyUnknown(1), "1 piece without size is not counted");
    row("en occupancyUnknown 2", en.occupancyUnknown(2), "2 pieces without size are not counted");
    row("en occupancyFull", en.occupancyFull("87%"), "87% full");
    row("es occupancyFull", l10n("es").occupancyFull("87 %"), "Lleno al 87 %");
    row("fr occupancyFull", l10n("fr").occupancyFull("87 %"), "Rempli à 87 %");
    row("en gridPlacing", en.gridPlacing("Drawer 3"), "Drag over the cells to place \"Drawer 3\".");
    // gridPlacing quotes the caller's name with each language's marks; Italian uses plain double
    // quotes, unlike its guillemets in onlineRevokeConfirm.
    row("de gridPlacing", l10n("de").gridPlacing("Schublade 3"), "Ziehe über die Zellen, um „Schublade 3“ zu platzieren.");
    row("es gridPlacing", l10n("es").gridPlacing("Cajón 3"), "Arrastra sobre las celdas para colocar «Cajón 3».");
    row("fr gridPlacing", l10n("fr").gridPlacing("Tiroir 3"), "Faites glisser sur les cases pour placer « Tiroir 3 ».");
    row("it gridPlacing", l10n("it").gridPlacing("Cassetto 3"), "Trascina sulle celle per collocare \"Cassetto 3\".");
    row("pt gridPlacing", l10n("pt").gridPlacing("Gaveta 3"), "Arraste sobre as células para posicionar “Gaveta 3”.");
    // An empty name gives an empty pair of quotes.
    row("en gridPlacing empty", en.gridPlacing(""), "Drag over the cells to place \"\".");
    row("en gridMergeTitle", en.gridMergeTitle(4), "Merge 4 drawers?");
    row("it gridMergeMessage", l10n("it").gridMergeMessage(2, 3),
        "Diventeranno un unico cassetto di 2 × 3 celle. Il contenuto degli altri viene spostato nel cassetto scelto, sommando i pezzi uguali.");
    row("en gridFillOnCreate", en.gridFillOnCreate(24, "Drawer"), "Create 24 × Drawer now, one per cell");
    row("en placementChooseTitle", en.placementChooseTitle("3001"), "Where does 3001 go?");
    // whereIsSummary takes the piece count as a number for the plural and as a formatted string
    // for display, e.g. 1234 and "1,234".
    row("en whereIsSummary 1", en.whereIsSummary(1234, "1,234", 1), "1,234 pieces in 1 location");
    row("en whereIsSummary 0", en.whereIsSummary(0, "0", 0), "0 pieces in 0 locations");
    row("pt whereIsSummary 3", l10n("pt").whereIsSummary(12, "12", 3), "12 peças em 3 locais");
}

void TestMessagesMore::serviceNameStaysTheSame()
{
    // Every listed message must keep the service name untranslated. The failure text shows the
    // language and the whole message.
    for (const char *language : kLanguages) {
        const auto &l = l10n(language);
        for (const QString &text : {l.onlineUploaded(), l.onlineRemoteTooNew(), l.onlineErrorQuota(), l.onlineErrorUnreachable(),
                                    l.onlineErrorServer(), l.onlineErrorUnexpected(), l.onlineConflictMessage("d", "t"),
                                    l.onlineOtherArchiveTitle(), l.syncLinkAgainMessage("x")})
            QVERIFY2(text.contains(QLatin1String("Kelvara Online")), qPrintable(QString::fromLatin1(language) + ": " + text));
    }
}

void TestMessagesMore::consentNamesTheCaptureButton()
{
    // The consent text and the manual hint must both contain the capture button's label as that
    // language renders it, so renaming the button means updating both messages.
    for (const char *language : kLanguages) {
        const auto &l = l10n(language);
        const QString consent = l.photoConsentMessage();
        QVERIFY2(consent.contains(QLatin1String("Brickognize (brickognize.com)")), language);
        QVERIFY2(consent.contains(l.photoCaptureNow()), language);
        QVERIFY2(l.photoLiveHintManual().contains(l.photoCaptureNow()), language);
    }
}

void TestMessagesMore::calibrationShowsTheNewValueTwice()
{
    for (const char *language : kLanguages) {
        // Bracketed markers stand in for values so their count in the output can be checked: the
        // new value twice, the old value and the place once each, in every language.
        const QString text = l10n(language).calibrateMessage("[place]", "[new]", "[old]");
        QCOMPARE(text.count(QLatin1String("[new]")), 2);
        QCOMPARE(text.count(QLatin1String("[old]")), 1);
        QCOMPARE(text.count(QLatin1String("[place]")), 1);
    }
}

void TestMessagesMore::batchAddedMatchesSavedWhereTheyShareTheText()
{
    // Only these three languages give both messages the same text. The counts 0, 1, 2 and 37 cover
    // the zero, singular and plural forms.
    for (const char *language : {"de", "fr", "pt"}) {
        const auto &l = l10n(language);
        for (qint64 pieces : {0, 1, 2, 37})
            QCOMPARE(l.photoBatchAdded(pieces), l.photoBatchSaved(pieces));
    }
}

// QTEST_APPLESS_MAIN creates no application object; these checks need only the catalogues and
// their number formatting.
QTEST_APPLESS_MAIN(TestMessagesMore)

#include "tst_messages_more.moc"
