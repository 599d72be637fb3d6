/*
 * Asks the online service for a pairing code and shows it until it is used, expires or fails.
 * Three free functions turn facts into a look: pairingLook picks the view, remainingText formats
 * the countdown and isExpired decides expiry. PairingDialog holds the state these read: the code,
 * the last failure, the busy flag, the device-id baseline and the added device's name. Two timers
 * drive it: a one-second ticker that only redraws, and m_watch, which runs lookForUse while a code
 * can still be used. create replaces the code and raises m_codeGeneration, so a device list that
 * arrives late for an older code is discarded.
 */
#include "ui/online/pairing_dialog.h"

#include <QBoxLayout>
#include <QDebug>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app_services.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "labels/qr_code.h"
#include "providers.h"
#include "sync/online/link_code.h"
#include "sync/online/online_client.h"
#include "ui/actions/sync_action.h"
#include "ui/shared/empty_state.h"
#include "ui/shared/language.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::online {

namespace {

constexpr int kPairingWidth = 360;
constexpr int kQrSide = 200;
constexpr int kQuietZone = 10;
// With kQrSide, this gives the widget a fixed side of 200 + 2 × 12 = 224 pixels.
constexpr int kBoxPadding = 12;
// How often the account's devices are looked at while a code is shown: typing a code on the
// other device takes longer than this.
constexpr int kUseCheckMs = 3000;

} // namespace

PairingLook pairingLook(const PairingFacts &facts)
{
    PairingLook look;
    // The spinner appears only for the first request. A new request while a code is shown keeps
    // the old code's view, and the button is disabled meanwhile.
    if (facts.busy && !facts.hasCode)
        look.view = PairingView::loading;
    else if (facts.failed)
        look.view = PairingView::error;
    else if (!facts.hasCode)
        look.view = PairingView::nothing;
    else if (facts.used)
        look.view = PairingView::added;
    else
        look.view = PairingView::code;
    // For example, an expired code that is still being shown gives view code with newCodeOffered
    // true. A request still loading never offers one.
    look.newCodeOffered = look.view != PairingView::loading && (facts.expired || facts.failed || facts.used);
    return look;
}

QString remainingText(std::chrono::milliseconds remaining)
{
    // Division truncates, so 299 999 ms is 299 s, which reads "4:59". A negative remainder is
    // clamped to 0 and reads "0:00".
    const qint64 seconds = std::max<qint64>(0, remaining.count() / 1000);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool isExpired(const QDateTime &expiresAt, const QDateTime &now)
{
    // With now equal to expiresAt, msecsTo is 0, which is not below zero, so the code is still
    // valid.
    return now.msecsTo(expiresAt) < 0;
}

// --- the QR code ---

LinkQrCode::LinkQrCode(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pairingQr"));
    setFixedSize(sizeHint());
}

QSize LinkQrCode::sizeHint() const
{
    return QSize(kQrSide + 2 * kBoxPadding, kQrSide + 2 * kBoxPadding);
}

void LinkQrCode::setCode(const QString &code)
{
    // The QR code carries the whole link URI for the code, not the bare code.
    m_text = sync::OnlineLinkUri::forCode(code).toString();
    update();
}

void LinkQrCode::setFaded(bool faded)
{
    m_faded = faded;
    update();
}

QImage LinkQrCode::render() const
{
    QImage image(kQrSide, kQrSide, QImage::Format_RGB32);
    // Without text, or when encoding fails, the image stays plain white.
    image.fill(Qt::white);
    const std::optional<labels::QrCode> code = labels::QrCode::encode(m_text, labels::QrCode::Level::low);
    if (m_text.isEmpty() || !code)
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The 180 pixels inside the quiet zone are split evenly: a code 25 modules wide gets 7.2
    // pixels per module.
    const double module = double(kQrSide - 2 * kQuietZone) / code->size();
    painter.translate(kQuietZone, kQuietZone);
    // Antialiasing is off, so the scaled outline fills whole pixels and the modules stay crisp.
    painter.scale(module, module);
    painter.fillPath(code->outline(), Qt::black);
    return image;
}

void LinkQrCode::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to both the rounded box and the code drawn in it.
    painter.setOpacity(m_faded ? 0.25 : 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(rect(), 12, 12);
    painter.drawImage(QPoint(kBoxPadding, kBoxPadding), render());
}

// --- the dialog ---

PairingDialog::PairingDialog(Providers &providers, Clock clock, QWidget *parent)
    : AlertDialog(parent)
    , m_providers(providers)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
    // A clock passed in by tests replaces the wall clock for expiry and the countdown.
    setObjectName(QStringLiteral("pairingDialog"));
    setIcon(QStringLiteral("devices"));
    setContentWidth(kPairingWidth);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_loading = loadingBox(content);
    m_loading->setContentsMargins(32, 32, 32, 32);
    column->addWidget(m_loading);

    m_error = createLabel(TextRole::bodyMedium, ColorRole::error, content);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setObjectName(QStringLiteral("pairingError"));
    column->addWidget(m_error);

    m_doneBox = new QWidget(content);
    auto *done = new QVBoxLayout(m_doneBox);
    done->setContentsMargins(0, 8, 0, 8);
    done->setSpacing(12);
    done->addWidget(createSymbol(QStringLiteral("check_circle"), ColorRole::primary, 48, IconForm::filled, m_doneBox), 0,
                    Qt::AlignHCenter);
    m_done = createLabel(TextRole::bodyLarge, ColorRole::onSurface, m_doneBox);
    m_done->setObjectName(QStringLiteral("pairingDone"));
    m_done->setAlignment(Qt::AlignHCenter);
    done->addWidget(m_done);
    column->addWidget(m_doneBox);

    m_codeBox = new QWidget(content);
    auto *box = new QVBoxLayout(m_codeBox);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_help = createLabel(TextRole::bodyMedium, ColorRole::onSurfaceVariant, m_codeBox);
    m_help->setAlignment(Qt::AlignHCenter);
    box->addWidget(m_help);
    box->addSpacing(16);
    m_qr = new LinkQrCode(m_codeBox);
    box->addWidget(m_qr, 0, Qt::AlignHCenter);
    box->addSpacing(12);
    m_codeLabel = createLabel(TextRole::headlineSmall, ColorRole::onSurface, m_codeBox);
    m_codeLabel->setObjectName(QStringLiteral("pairingCode"));
    m_codeLabel->setAlignment(Qt::AlignHCenter);
    m_codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(m_codeLabel->font().pixelSize() > 0 ? m_codeLabel->font().pixelSize() : 24);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_codeLabel->setFont(mono);
    box->addWidget(m_codeLabel);
    box->addSpacing(4);
    m_validity = createLabel(TextRole::bodySmall, ColorRole::onSurfaceVariant, m_codeBox);
    m_validity->setObjectName(QStringLiteral("pairingValidity"));
    m_validity->setAlignment(Qt::AlignHCenter);
    box->addWidget(m_validity);
    column->addWidget(m_codeBox);
    setContent(content);

    m_newCode = addButton(QString(), ButtonKind::text);
    m_newCode->setObjectName(QStringLiteral("newCode"));
    m_close = addAnswerButton(QString(), ButtonKind::filled, true);
    connect(m_newCode, &QPushButton::clicked, this, [this] { create(); });

    // The ticker runs for the dialog's whole life, because the countdown and expiry change even
    // without any answer.
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, [this] { refresh(); });
    m_ticker.start();
    // m_watch gets its interval here but starts only once a code arrives in create.
    m_watch.setInterval(kUseCheckMs);
    connect(&m_watch, &QTimer::timeout, this, [this] { lookForUse(); });

    onLanguageChanged(this, [this](const l10n::AppLocalizations &l) {
        setTitle(l.onlineAddDevice());
        m_help->setText(l.onlinePairingHelp());
        m_newCode->setText(l.onlineNewCode());
        m_close->setText(l.closeAction());
        refresh();
    });
    // The first code is requested right away. refresh returns early until the dialog is in a
    // window, and the language callback then draws it.
    create();
}

bool PairingDialog::hasExpired() const
{
    // Without a code nothing has expired.
    return m_code && isExpired(m_code->expiresAt, m_clock());
}

void PairingDialog::create()
{
    // A second press of "New code" while a request is pending is ignored.
    if (m_busy)
        return;
    m_busy = true;
    // Clearing the failure moves the view off the error at once: to the spinner without a code, or
    // to the current code with one.
    m_failure = nullptr;
    refresh();
    // The watcher is parented to the dialog, so its answer is dropped if the dialog goes first.
    auto *watcher = new QFutureWatcher<sync::PairingCode>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_busy = false;
        try {
            watcher->future().waitForFinished(); // a failure first: it also reads as cancelled
            if (!watcher->future().isCanceled()) {
                m_code = watcher->future().result();
                // A new code starts unused: the name of the previous device and the old baseline
                // would otherwise be carried over.
                m_addedDevice.reset();
                m_devicesBefore.reset();
                ++m_codeGeneration;
                m_watch.start();
                // The immediate look takes the baseline for the new code. If a look is still
                // pending, this call returns early, and that look's answer sees the changed
                // generation and asks again.
                lookForUse();
            }
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Codice di collegamento non creato: ") + QString::fromUtf8(error.what());
            // Kept as an exception_ptr so that refresh can turn it into the user's words each time
            // the language changes.
            m_failure = std::current_exception();
        }
        refresh();
    });
    watcher->setFuture(m_providers.services().onlineClient().createPairingCode());
}

void PairingDialog::lookForUse()
{
    if (m_looking || !m_code || m_addedDevice)
        return;
    // An expired code links nothing more; one last look covers a use just before the end.
    if (isExpired(m_code->expiresAt.addMSecs(kUseCheckMs), m_clock())) {
        m_watch.stop();
        return;
    }
    m_looking = true;
    // Captured at the start, so the answer can tell whether it still concerns the code shown.
    const quint64 generation = m_codeGeneration;
    auto *watcher = new QFutureWatcher<QList<sync::OnlineDevice>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        m_looking = false;
        if (generation != m_codeGeneration) {
            // About the code before: the one shown now needs its own first look.
            lookForUse();
            return;
        }
        QList<sync::OnlineDevice> devices;
        try {
            watcher->future().waitForFinished(); // a failure first: it also reads as cancelled
            if (watcher->future().isCanceled())
                return;
            devices = watcher->future().result();
        } catch (const std::exception &error) {
            // The next look asks again; the code stays shown meanwhile.
            qDebug().noquote() << QStringLiteral("Dispositivi non letti: ") + QString::fromUtf8(error.what());
            return;
        }
        // The first answer only records the account's devices. If it fails, the baseline stays
        // unset and the next look tries again.
        if (!m_devicesBefore) {
            QSet<QString> ids;
            for (const sync::OnlineDevice &device : devices)
                ids.insert(device.deviceId);
            m_devicesBefore = ids;
            return;
        }
        for (const sync::OnlineDevice &device : devices) {
            // Any id missing from the baseline marks the code as used. Only the first such device
            // is named, and the watch ends.
            if (!m_devicesBefore->contains(device.deviceId)) {
                m_addedDevice = device.name;
                m_watch.stop();
                refresh();
                return;
            }
        }
    });
    watcher->setFuture(m_providers.services().onlineClient().devices());
}

void PairingDialog::refresh()
{
    // Before the dialog is in a window there are no localizations to read.
    if (!l10n::LocalizationScope::find(this))
        return; // not in a window yet: the language's first call draws it
    const l10n::AppLocalizations &l = l10n::AppLocalizations::of(this);
    const bool expired = hasExpired();
    const PairingLook look = pairingLook({.busy = m_busy,
                                          .hasCode = m_code.has_value(),
                                          .failed = bool(m_failure),
                                          .expired = expired,
                                          .used = m_addedDevice.has_value()});
    m_loading->setVisible(look.view == PairingView::loading);
    m_error->setVisible(look.view == PairingView::error);
    // Texts are set even while their parts are hidden, so the right text is already in place when
    // the view changes.
    if (m_failure)
        m_error->setText(onlineFailureText(l, m_failure));
    m_doneBox->setVisible(look.view == PairingView::added);
    if (m_addedDevice)
        m_done->setText(l.onlinePairingDone(*m_addedDevice));
    m_codeBox->setVisible(look.view == PairingView::code);
    if (m_code) {
        m_qr->setCode(m_code->code);
        m_qr->setFaded(expired);
        // Both the label and the QR code show the code even after expiry, faded and struck
        // through, until "New code" replaces it.
        m_codeLabel->setText(sync::OnlineLinkUri::grouped(m_code->code));
        QFont font = m_codeLabel->font();
        font.setStrikeOut(expired);
        m_codeLabel->setFont(font);
        m_validity->setText(expired ? l.onlinePairingExpired()
                                    : l.onlinePairingValid(remainingText(std::chrono::milliseconds(
                                          m_clock().msecsTo(m_code->expiresAt)))));
        setTextColor(m_validity, expired ? ColorRole::error : ColorRole::onSurfaceVariant);
    }
    m_newCode->setVisible(look.newCodeOffered);
    // The button stays visible during a new request but cannot send a second one.
    m_newCode->setEnabled(!m_busy);
}

QFuture<void> showPairingDialog(QWidget *context, Providers &providers)
{
    // The dialog's answer carries nothing of use, so it is discarded and the future only tells
    // when the dialog closed.
    return showDialog(context, new PairingDialog(providers)).then([](const QVariant &) {});
}

} // namespace kelvara::ui::online
