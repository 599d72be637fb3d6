/*
 * Builds the dialog that links this computer to an online account, and the helpers that prepare
 * the device name it sends. The constructor fills the code and name fields, and every edit or
 * language change runs refresh, which sets what is enabled from m_busy and isValid. link sets
 * m_busy, sends the normalized code and the cut name through the app services, then either stores
 * the name as a preference and closes with true, or clears m_busy and shows the failure under the
 * fields. showOnlineLinkDialog wraps the dialog and announces a successful link in the window's
 * message area.
 */
#include "ui/online/link_dialog.h"

#include <QBoxLayout>
#include <QDebug>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "app_services.h"
#include "l10n/app_localizations.h"
#include "preferences_store.h"
#include "providers.h"
#include "sync/online/link_code.h"
#include "sync/online/online_answers.h"
#include "sync/sync_state_store.h"
#include "ui/actions/sync_action.h"
#include "ui/shared/input_field.h"
#include "ui/shared/language.h"
#include "ui/shared/message_area.h"
#include "ui/shared/progress_ring.h"
#include "ui/theme/theme_widgets.h"

namespace kelvara::ui::online {

namespace {

constexpr int kContentWidth = 400;
constexpr int kFieldGap = 12;

} // namespace

QString cutDeviceName(const QString &name)
{
    // Trimming comes first, so surrounding blanks never count against the limit.
    QString cut = name.trimmed();
    if (cut.size() <= deviceNameLimit)
        return cut;
    qsizetype end = deviceNameLimit;
    // Keeps a pair whole: with 59 ASCII characters followed by an emoji, the unit at index 59 is a
    // high surrogate, so the cut stops at 59 units instead of 60.
    if (cut.at(end - 1).isHighSurrogate())
        --end;
    return cut.left(end);
}

QString proposedDeviceName(const std::optional<QString> &previous, const QString &hostName)
{
    // A stored name made only of blanks counts as none and the host name is proposed. A non-blank
    // stored name is returned untrimmed; the caller's cutDeviceName trims it.
    return previous && !previous->trimmed().isEmpty() ? *previous : hostName;
}

OnlineLinkDialog::OnlineLinkDialog(Providers &providers, const std::optional<QString> &code, QWidget *parent)
    : AlertDialog(parent)
    , m_providers(providers)
{
    setObjectName(QStringLiteral("onlineLinkDialog"));
    // Not dismissible, so a link under way cannot be abandoned by a click beside the dialog.
    setDismissible(false);
    setIcon(QStringLiteral("cloud_sync"));
    setContentWidth(kContentWidth);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFieldGap);

    m_code = new QLineEdit(content);
    m_code->setObjectName(QStringLiteral("linkCode"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(18);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    m_code->setFont(mono);
    m_code->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    auto *codeField = new InputField(m_code, QString(), content);
    codeField->setHint(QStringLiteral("XXXX-XXXX-XXXX"));
    column->addWidget(codeField);

    m_name = new QLineEdit(content);
    m_name->setObjectName(QStringLiteral("deviceName"));
    // The field itself refuses more than the limit, so the counter under it never reads more than
    // 60/60.
    m_name->setMaxLength(deviceNameLimit);
    m_nameField = new InputField(m_name, QString(), content);
    column->addWidget(m_nameField);

    m_error = createLabel(TextRole::bodySmall, ColorRole::error, content);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    setContent(content);

    m_cancel = addCancelButton(QString());
    m_link = addButton(QString(), ButtonKind::filled);

    if (code)
        m_code->setText(sync::OnlineLinkUri::formatTyped(*code));
    m_name->setText(cutDeviceName(proposedDeviceName(providers.services().preferencesStore().value().onlineDeviceName,
                                                     providers.services().deviceName())));

    // textEdited fires only for the user's own edits, not for setText, so rewriting the text here
    // does not call this handler again. The cursor is then put at the end of the formatted text.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString formatted = sync::OnlineLinkUri::formatTyped(text);
        if (formatted != text)
            m_code->setText(formatted);
        m_code->setCursorPosition(int(formatted.size()));
        refresh();
    });
    connect(m_name, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_code, &QLineEdit::returnPressed, this, [this] {
        // Enter links only under the same conditions that enable the link button.
        if (isValid() && !m_busy)
            link();
    });
    keepEnterInField(m_code);
    connect(m_link, &QPushButton::clicked, this, [this] { link(); });

    onLanguageChanged(this, [this, codeField](const l10n::AppLocalizations &l) {
        setTitle(l.onlineLinkTitle());
        setMessage(l.onlineLinkHelp());
        codeField->setLabel(l.onlineCodeLabel());
        m_nameField->setLabel(l.onlineDeviceNameLabel());
        m_cancel->setText(l.cancel());
        // While a link is under way the button's text is left alone, because refresh shows it as
        // busy.
        if (!m_busy)
            m_link->setText(l.onlineLink());
        refresh();
    });
    if (!code)
        m_code->setFocus();
    refresh();
}

bool OnlineLinkDialog::isValid() const
{
    // The code is compared after normalize, so the grouping characters typed or inserted by
    // formatTyped do not count toward codeLength.
    return sync::OnlineLinkUri::normalize(m_code->text()).size() == sync::OnlineLinkUri::codeLength
           && !m_name->text().trimmed().isEmpty();
}

void OnlineLinkDialog::refresh()
{
    // Every control follows m_busy, so nothing can be edited, cancelled or sent twice while a
    // request is pending.
    m_code->setEnabled(!m_busy);
    m_name->setEnabled(!m_busy);
    m_cancel->setEnabled(!m_busy);
    setButtonBusy(m_link, m_busy, 18);
    m_link->setEnabled(isValid() && !m_busy);
    // The count of the name's characters against its limit, as a counter under the field.
    m_nameField->setHelperText(QStringLiteral("%1/%2").arg(m_name->text().size()).arg(deviceNameLimit));
}

void OnlineLinkDialog::link()
{
    // Guards both the button and Enter against a second request.
    if (m_busy || !isValid())
        return;
    m_busy = true;
    m_error->hide();
    refresh();
    const QString name = cutDeviceName(m_name->text());
    const QString code = sync::OnlineLinkUri::normalize(m_code->text());
    // The dialog can be destroyed before the request ends. The watcher has no parent so that it
    // outlives the dialog; self turns to null in that case and the answer is dropped.
    QPointer<OnlineLinkDialog> self = this;
    auto *watcher = new QFutureWatcher<sync::ClaimResult>();
    connect(watcher, &QFutureWatcherBase::finished, watcher, [self, watcher, name] {
        watcher->deleteLater();
        if (!self)
            return;
        QString error;
        try {
            // waitForFinished rethrows a failure stored in the future. That is why it runs before
            // the cancel check: a failed future also reads as cancelled.
            watcher->future().waitForFinished();
        } catch (const std::exception &failure) {
            qDebug().noquote() << QStringLiteral("Collegamento non riuscito: ") + QString::fromUtf8(failure.what());
            error = onlineFailureText(l10n::AppLocalizations::of(self), failure);
        }
        // A future cancelled without an exception has no message of its own, so it gets the
        // generic unexpected error.
        if (error.isEmpty() && watcher->future().isCanceled())
            error = onlineErrorText(l10n::AppLocalizations::of(self), sync::OnlineError::unexpected);
        self->m_busy = false;
        if (error.isEmpty()) {
            // Proposed the next time this computer is linked. A failed write is told by the store.
            PreferencesStore &preferences = self->m_providers.services().preferencesStore();
            // The name as it was sent is saved, so the next link proposes it through
            // proposedDeviceName.
            preferences.update(preferences.value().copyWith({.onlineDeviceName = name}));
            self->done(true);
            return;
        }
        self->m_error->setText(error);
        self->m_error->show();
        // refresh re-enables the fields and the button, so the user can correct the code and try
        // again.
        self->refresh();
    });
    watcher->setFuture(m_providers.services().linkOnline(code, name));
}

QFuture<bool> showOnlineLinkDialog(QWidget *context, Providers &providers, const std::optional<QString> &code)
{
    // Both are guarded pointers: the calling widget or its message area may be gone by the time
    // the dialog answers.
    QPointer<QWidget> caller = context;
    QPointer<MessageArea> messages = &MessageArea::of(context);
    sync::SyncStateStore &store = providers.services().syncStateStore();
    return showDialog(context, new OnlineLinkDialog(providers, code))
        .then([caller, messages, &store](const QVariant &answer) {
            // Any answer other than true, including cancel, yields false. A success whose caller
            // is gone also yields false and shows nothing.
            if (answer != QVariant(true) || !caller)
                return false;
            if (messages) {
                // The account's name is read from the sync state store at this moment; without
                // one, the message gets an empty name.
                const QString account = store.value().onlineAccountName.value_or(QString());
                messages->showMessage(l10n::AppLocalizations::of(messages.data()).onlineLinked(account));
            }
            return true;
        });
}

} // namespace kelvara::ui::online
