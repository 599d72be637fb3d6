#include "l10n/localization_scope.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "l10n/localizations_delegate.h"

namespace kelvara::l10n {

namespace {

constexpr const char *kScopeProperty = "kelvaraLocalizationScope";

} // namespace

LocalizationScope::LocalizationScope(QObject *parent)
    : QObject(parent)
    , m_systemLanguages(QLocale::system().uiLanguages())
{
    resolve();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

LocalizationScope::~LocalizationScope() = default;

void LocalizationScope::setPreferredLanguage(const std::optional<QString> &languageCode)
{
    m_preference = languageCode;
    resolve();
}

void LocalizationScope::setSystemLanguages(const QStringList &languages)
{
    m_systemLanguages = languages;
    resolve();
}

bool LocalizationScope::eventFilter(QObject *watched, QEvent *event)
{
    // The system's languages changed: matters only while no preference is set, resolve() sees to that.
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance())
        setSystemLanguages(QLocale::system().uiLanguages());
    return QObject::eventFilter(watched, event);
}

void LocalizationScope::attach(QObject *root)
{
    root->setProperty(kScopeProperty, QVariant::fromValue(QPointer<QObject>(this)));
}

LocalizationScope *LocalizationScope::find(const QObject *context)
{
    for (const QObject *object = context; object; object = object->parent()) {
        if (auto *scope = qobject_cast<LocalizationScope *>(const_cast<QObject *>(object)))
            return scope;
        const QVariant attached = object->property(kScopeProperty);
        if (attached.isValid())
            if (auto *scope = qobject_cast<LocalizationScope *>(attached.value<QPointer<QObject>>().data()))
                return scope;
    }
    return nullptr;
}

void LocalizationScope::resolve()
{
    const AppLocale locale = resolveLocale(m_preference, m_systemLanguages);
    // The catalogue stays as long as the locale does.
    if (m_localizations && locale == m_locale)
        return;
    m_locale = locale;
    m_localizations = AppLocalizations::delegate.load(locale).result();
    installToolkitTranslations();
    Q_EMIT localeChanged(m_locale);
}

// The toolkit's own controls (standard dialog buttons and the like) follow the same language.
void LocalizationScope::installToolkitTranslations()
{
    if (!QCoreApplication::instance())
        return;
    m_toolkitTranslator.reset(); // a translator removes itself when deleted
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QStringLiteral("qtbase_") + m_locale.languageCode,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        m_toolkitTranslator = std::move(translator);
    }
}

const AppLocalizations &AppLocalizations::of(const QObject *context)
{
    LocalizationScope *scope = LocalizationScope::find(context);
    if (!scope)
        qFatal("AppLocalizations::of called outside a localisation scope");
    return scope->localizations();
}

} // namespace kelvara::l10n
