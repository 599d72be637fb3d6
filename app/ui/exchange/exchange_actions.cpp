/*
 * Moves lots and wanted lists between the app and the exchange file formats, as chains of futures.
 * Continuations hang off `context` and are joined with unwrap. The UI thread asks the user and
 * shows the outcome, and file reading, text writing and preview building run in the pool. An
 * import picks a file, tells its format from the name and reads it. It then waits for the location
 * tree, the catalogue parts named in the lots and the colours before it builds the preview and
 * opens ImportDialog. An export loads the rows and keeps the selected ones, asks for a format and,
 * for formats with limited colours, whether to go on. It then saves atomically, or for a wanted
 * list copies to the clipboard, and reports in the MessageArea of `context`.
 */
#include "ui/exchange/exchange_actions.h"

#include <functional>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QtDebug>

#include "app_thread_future.h"
#include "files/json_file.h"
#include "l10n/app_localizations.h"
#include "providers.h"
#include "ui/exchange/exchange_errors.h"
#include "ui/exchange/export_decisions.h"
#include "ui/exchange/export_dialogs.h"
#include "ui/exchange/import_dialog.h"
#include "ui/shared/alert_dialog.h"
#include "ui/shared/failure_text.h"
#include "ui/shared/file_dialogs.h"
#include "ui/shared/message_area.h"

namespace kelvara::ui::exchange {

namespace {

using L = l10n::AppLocalizations;
using kelvara::exchange::ExchangeError;
using kelvara::exchange::ExchangeFormatError;
using Writer = std::function<ExchangeWriteResult()>;

// Lets every branch of a continuation return QFuture<void>, so the chain can be unwrapped.
QFuture<void> nothing()
{
    return QtFuture::makeReadyFuture();
}

// The value of a finished future; none after a failure, which is shown in the window of
// `context`. (A future's failure is read here rather than with onFailed, which crashes in Qt 6.4
// once the future it follows was cancelled: the screen gone meanwhile.)
template<class T>
std::optional<T> valueOrReport(QWidget *context, QFuture<T> done)
{
    try {
        // result() rethrows the exception the future ended with, so failures are caught here.
        return done.result();
    } catch (const std::exception &error) {
        MessageArea::of(context).showFailure(error);
        return std::nullopt;
    }
}

// The three formats in one group of the open dialog, under a name that stays the same in
// every language.
FileTypes importTypes()
{
    FileTypes types{QStringLiteral("Rebrickable, BrickLink, BrickStore"), {}};
    // One extension per format, in the order of exchangeFormats.
    for (const ExchangeFormat format : kelvara::exchange::exchangeFormats)
        types.extensions.append(kelvara::exchange::extensionOf(format));
    return types;
}

// The last segment of the path, at either kind of slash.
QString fileNameOf(const QString &path)
{
    // QFileInfo cuts at '/', and section then keeps what follows the last backslash; e.g.
    // "dir\\lots.csv" gives "lots.csv".
    return QFileInfo(path).fileName().section(QLatin1Char('\\'), -1);
}

// Exactly one of the two is set: readFile returns either a result or an error.
struct ReadOutcome
{
    std::optional<ExchangeReadResult> result;
    std::optional<ExchangeFormatError> error;
};

// Worker thread: the whole file, decoded and read. Every failure becomes one of the kinds the
// user is told in words of the catalogue; the debug log gets the diagnostic and the system's own
// reason.
ReadOutcome readFile(const QString &path, ExchangeFormat format)
{
    // The native form is only used in the log lines.
    const QString file = QDir::toNativeSeparators(path);
    try {
        const std::optional<QByteArray> bytes = readFileIfExists(path);
        // No bytes means the file went away between its choice and the read; the user is told
        // fileMissing.
        if (!bytes) {
            qWarning().noquote() << "Import di" << file << "non riuscito: il file non esiste più";
            return {std::nullopt, ExchangeFormatError(ExchangeError::fileMissing)};
        }
        return {kelvara::exchange::readExchangeFile(format, *bytes), std::nullopt};
    } catch (const ExchangeFormatError &error) {
        qWarning().noquote() << "Import di" << file << "non riuscito:" << error.message();
        return {std::nullopt, error};
    } catch (const std::exception &error) {
        qWarning().noquote() << "Import di" << file << "non riuscito:" << QString::fromUtf8(error.what());
        return {std::nullopt, ExchangeFormatError(ExchangeError::fileUnreadable)};
    }
}

struct WriteOutcome
{
    ExchangeWriteResult result;
    std::optional<QString> error;
};

// Worker thread: the text, and the file replaced by it in one step (never a cut file).
WriteOutcome writeFile(const QString &path, const Writer &write)
{
    // The text is made before the write, and the result stays in the outcome even when the write
    // fails.
    WriteOutcome outcome{write(), std::nullopt};
    try {
        writeFileAtomically(path, outcome.result.text.toUtf8());
    } catch (const std::exception &error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    return outcome;
}

// Asks where to save, then writes the text `write` makes there and says how it went, in lots or,
// for the wanted list, in rows.
QFuture<void> saveExport(QWidget *context, const FileTypes &types, const QString &stem, bool wantedRows,
                         Writer write)
{
    // The first extension names the suggested file and is the default suffix.
    const QString extension = types.extensions.constFirst();
    SaveFileRequest request{.suggestedName = suggestedFileName(stem, extension),
                            .types = types,
                            .acceptLabel = L::of(context).export_(),
                            .defaultSuffix = extension};
    return chooseFileToSave(context, request)
        .then(context,
              [context, extension, wantedRows, write](const std::optional<QString> &chosen) {
                  if (!chosen)
                      return nothing();
                  const QString path = exportPath(*chosen, extension);
                  // exportPath may change the chosen name; only then, and only if that file
                  // exists, is the user asked to replace it.
                  const bool ask = path != *chosen && QFileInfo::exists(path);
                  return (ask ? confirmReplacingFile(context, path) : QtFuture::makeReadyFuture(true))
                      .then(context,
                            [context, path, wantedRows, write](bool replace) {
                                if (!replace)
                                    return nothing();
                                // The file is written even when the screen goes meanwhile: its
                                // window still says how it went.
                                const QPointer<MessageArea> area = &MessageArea::of(context);
                                return runInPool([path, write] { return writeFile(path, write); })
                                    .then(area.data(), [area, path, wantedRows](const WriteOutcome &outcome) {
                                        const L &l = L::of(area);
                                        if (outcome.error)
                                            area->showMessage(l.exportFailed(*outcome.error));
                                        else if (wantedRows)
                                            area->showMessage(wantedSavedText(l, outcome.result, path));
                                        else
                                            area->showMessage(exportDoneText(l, outcome.result, path));
                                    });
                            })
                      .unwrap();
              })
        .unwrap();
}

// Before a file that cannot hold every colour: whether to write it without the lots (or rows) it
// cannot hold and with those that will read back in another colour; true at once when there are
// neither.
template<class Row>
QFuture<bool> mayWriteColors(QWidget *context, Providers &providers, ExchangeFormat format, const QList<Row> &rows,
                             bool wantedRows)
{
    // Formats that hold every colour need no question.
    if (!limitsColors(format))
        return QtFuture::makeReadyFuture(true);
    using Colors = QHash<int, catalog::CatalogColor>;
    return providers.colorsByIdProvider()
        .awaitValue(context)
        .then(context,
              [context, rows, wantedRows](QFuture<Colors> done) {
                  // After a failure the map stays empty.
                  Colors names;
                  try {
                      names = done.result();
                  } catch (const std::exception &error) {
                      // The colours are then named by their numbers.
                      logFailure("Lettura dei colori non riuscita:", error);
                  }
                  // colorsQuestion gives nothing when no row is dropped or recoloured, and then
                  // the write goes on without asking.
                  const std::optional<ColorsQuestion> question = colorsQuestion(
                      L::of(context), unwritableColors(rows), recoloredColors(rows, names), wantedRows);
                  return question ? confirmWritingColors(context, *question) : QtFuture::makeReadyFuture(true);
              })
        .unwrap();
}

// Puts the text `write` makes on the clipboard and says how many rows it holds.
QFuture<void> copyExport(QWidget *context, Writer write)
{
    // The result is reported in the window's message area, held by a QPointer as in saveExport.
    const QPointer<MessageArea> area = &MessageArea::of(context);
    return runInPool([write] { return write(); }).then(area.data(), [area](const ExchangeWriteResult &result) {
        QGuiApplication::clipboard()->setText(result.text);
        area->showMessage(wantedCopiedText(L::of(area), result));
    });
}

} // namespace

// --- import ---

QFuture<void> importFile(QWidget *context, Providers &providers, const routes::ImportOptions &options)
{
    return chooseFileToOpen(context, {.types = importTypes(), .acceptLabel = L::of(context).importButton()})
        .then(context,
              [context, &providers, options](const std::optional<QString> &path) {
                  // A cancelled file dialog ends the chain quietly.
                  return path ? importChosenFile(context, providers, *path, options) : nothing();
              })
        .unwrap();
}

QFuture<void> importChosenFile(QWidget *context, Providers &providers, const QString &path,
                               const routes::ImportOptions &options)
{
    const QString fileName = fileNameOf(path);
    // The format is told from the file's name alone; an unknown name is reported before anything
    // is read.
    const std::optional<ExchangeFormat> format = kelvara::exchange::exchangeFormatFromFileName(fileName);
    if (!format) {
        showMessage(context, L::of(context).importUnknownFormat());
        return nothing();
    }
    // The format is captured by value, because the lambda runs on a pool thread.
    return runInPool([path, format = *format] { return readFile(path, format); })
        .then(context,
              [context, &providers, fileName, options](const ReadOutcome &read) {
                  if (!read.result) {
                      const L &l = L::of(context);
                      // read.error is set whenever read.result is empty.
                      showMessage(context, l.importFailed(exchangeErrorText(l, *read.error)));
                      return nothing();
                  }
                  return showImportDialog(context, providers, fileName, *read.result, options.toWanted);
              })
        .unwrap();
}

QFuture<void> showImportDialog(QWidget *context, Providers &providers, const QString &fileName,
                               const ExchangeReadResult &result, bool toWanted)
{
    // The dialog starts on the wanted list when the caller asks for it or the file holds a wanted
    // list.
    const bool startWanted = toWanted || result.isWantedList;
    using KnownParts = QHash<QString, catalog::CatalogPart>;
    using KnownColors = QHash<int, catalog::CatalogColor>;
    // Runs once the tree and the part lookup are there, then waits for the colours and builds the
    // preview. A failed step is shown through valueOrReport and ends the chain.
    const auto open = [context, &providers, fileName, result, startWanted](const archive::LocationTree &tree,
                                                                         QFuture<KnownParts> asked) {
        const std::optional<KnownParts> known = valueOrReport(context, asked);
        if (!known)
            return nothing();
        return providers.colorsByIdProvider()
            .awaitValue(context)
            .then(context,
                  [=, &providers](QFuture<KnownColors> colorsAsked) {
                      const std::optional<KnownColors> colors = valueOrReport(context, colorsAsked);
                      if (!colors)
                          return nothing();
                      // The preview only needs to know which colour ids exist.
                      const QList<int> ids = colors->keys();
                      // The matcher and the counts, once, off the UI thread.
                      return runInPool([=] {
                                 return makeImportPreview(fileName, result, tree, *known,
                                                          QSet<int>(ids.cbegin(), ids.cend()), startWanted);
                             })
                          .then(context,
                                [context, &providers](const ImportPreview &preview) {
                                    // The dialog's answer is dropped; the chain only waits for it
                                    // to close.
                                    return showDialog(context, new ImportDialog(providers, preview))
                                        .then([](const QVariant &) {});
                                })
                          .unwrap();
                  })
            .unwrap();
    };
    // Order: location tree, then the lots' part numbers gathered in the pool, then the catalogue
    // lookup on the UI thread, then open.
    return providers.locationTreeProvider()
        .awaitValue(context)
        .then(context,
              [context, &providers, lots = result.lots, open](QFuture<archive::LocationTree> done) {
                  const std::optional<archive::LocationTree> tree = valueOrReport(context, done);
                  if (!tree)
                      return nothing();
                  // The repository is held by a shared_ptr, so it lives as long as the lookup
                  // continuation holds it.
                  const std::shared_ptr<catalog::CatalogRepository> catalog =
                      providers.catalogRepoProvider().current();
                  return runInPool([lots] { return partNumbersOf(lots); })
                      .then(context, [catalog](const QStringList &partNums) { return catalog->partsByNums(partNums); })
                      .unwrap()
                      .then(context, [tree = *tree, open](QFuture<KnownParts> asked) { return open(tree, asked); })
                      .unwrap();
              })
        .unwrap();
}

// --- export ---

QFuture<void> exportLots(QWidget *context, Providers &providers, const std::optional<QSet<QString>> &lotIds)
{
    return providers.inventoryRowsProvider()
        .awaitValue(context)
        .then(context,
              [context, &providers, lotIds](QFuture<QList<InventoryRow>> done) {
                  // A failed load is reported and counts as no rows.
                  const QList<InventoryRow> rows =
                      selectedLots(valueOrReport(context, done).value_or(QList<InventoryRow>()), lotIds);
                  // With no rows no dialog appears.
                  if (rows.isEmpty())
                      return nothing();
                  return askExportFormat(context, rows.size())
                      .then(context,
                            [context, &providers, rows](const std::optional<ExchangeFormat> &format) {
                                if (!format)
                                    return nothing();
                                // false: the colour question counts lots, not wanted rows.
                                return mayWriteColors(context, providers, *format, rows, false)
                                    .then(context,
                                          [context, rows, format = *format](bool write) {
                                              if (!write)
                                                  return nothing();
                                              const FileTypes types{exchangeFormatLabel(L::of(context), format),
                                                                    {kelvara::exchange::extensionOf(format)}};
                                              // "kelvara" is the stem of the suggested file name.
                                              return saveExport(context, types, QStringLiteral("kelvara"), false,
                                                                [rows, format] {
                                                                    return kelvara::exchange::writeExchange(
                                                                        format, exchangeLotsOf(rows));
                                                                });
                                          })
                                    .unwrap();
                            })
                      .unwrap();
              })
        .unwrap();
}

QFuture<void> exportWanted(QWidget *context, Providers &providers, const std::optional<QSet<QString>> &ids)
{
    // Follows exportLots, except that the choice may copy to the clipboard instead of saving, and
    // BrickLink XML is written as a wanted list.
    return providers.wantedRowsProvider()
        .awaitValue(context)
        .then(context,
              [context, &providers, ids](QFuture<QList<WantedRow>> done) {
                  const QList<WantedRow> rows =
                      selectedWanted(valueOrReport(context, done).value_or(QList<WantedRow>()), ids);
                  if (rows.isEmpty())
                      return nothing();
                  return askWantedExport(context, rows.size())
                      .then(context,
                            [context, &providers, rows](const std::optional<WantedExportChoice> &choice) {
                                if (!choice)
                                    return nothing();
                                // The wanted-list choice carries its own format type, mapped to an
                                // exchange format here.
                                const ExchangeFormat format = exchangeFormatOf(choice->format);
                                return mayWriteColors(context, providers, format, rows, true)
                                    .then(context,
                                          [context, rows, format, save = choice->save](bool go) {
                                              if (!go)
                                                  return nothing();
                                              const Writer write = [rows, format] {
                                                  const QList<ExchangeLot> lots = exchangeLotsOf(rows);
                                                  // For BrickLink XML the wanted-list writer is used;
                                                  // any other format is written like a lot export.
                                                  return format == ExchangeFormat::brickLinkXml
                                                      ? kelvara::exchange::writeBrickLinkWantedList(lots)
                                                      : kelvara::exchange::writeExchange(format, lots);
                                              };
                                              // Copying skips the file dialog; the colour question
                                              // has already been asked.
                                              if (!save)
                                                  return copyExport(context, write);
                                              const FileTypes types{exchangeFormatLabel(L::of(context), format),
                                                                    {kelvara::exchange::extensionOf(format)}};
                                              return saveExport(context, types, QStringLiteral("wanted"), true,
                                                                write);
                                          })
                                    .unwrap();
                            })
                      .unwrap();
              })
        .unwrap();
}

} // namespace kelvara::ui::exchange
