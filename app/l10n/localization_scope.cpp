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

QLocale qLocaleFor(const AppLocale &locale, const QStringList &systemLanguages)
{
    for (const QString &language : systemLanguages) {
        const AppLocale system = AppLocale::fromString(language);
        if (system.languageCode == locale.languageCode && !system.countryCode.isEmpty())
            return QLocale(system.languageCode + u'_' + system.countryCode);
    }
    return QLocale(locale.languageCode);
}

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
    m_attached.removeIf([](const QPointer<QObject> &attached) { return attached.isNull(); });
    m_attached.append(root);
    applyLocaleTo(root);
}

void LocalizationScope::applyLocaleTo(QObject *root) const
{
    // A widget's "locale" property, set through the meta-object: this code links no widgets.
    if (root->metaObject()->indexOfProperty("locale") >= 0)
        root->setProperty("locale", QVariant::fromValue(m_qLocale));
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
    const QLocale qLocale = qLocaleFor(locale, m_systemLanguages);
    // The catalogue stays as long as the language does; the formats may change without it.
    const bool languageChanged = !m_localizations || locale != m_locale;
    if (!languageChanged && qLocale == m_qLocale)
        return;
    m_qLocale = qLocale;
    if (languageChanged) {
        m_locale = locale;
        m_localizations = AppLocalizations::delegate.load(locale).result();
        installToolkitTranslations();
    }
    for (const QPointer<QObject> &root : std::as_const(m_attached))
        if (root)
            applyLocaleTo(root);
    Q_EMIT localeChanged(m_locale);
}

// The toolkit's own controls (standard dialog buttons, file and print dialogs, the context menus
// of text fields) follow the same language. "qt_<lang>.qm" pulls in the catalogues of qtbase and
// qtmultimedia; the bare language picks the variant our texts are written in (Portuguese has
// only "qt_pt_BR" and "qt_pt_PT", and ours is Brazilian).
void LocalizationScope::installToolkitTranslations()
{
    if (!QCoreApplication::instance())
        return;
    m_toolkitTranslator.reset(); // a translator removes itself when deleted
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(m_locale.languageCode), QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        qWarning("No translations of Qt's own controls for \"%s\" in %s", qPrintable(m_locale.languageCode),
                 qPrintable(folder));
        return;
    }
    QCoreApplication::installTranslator(translator.get());
    m_toolkitTranslator = std::move(translator);
}

const AppLocalizations &AppLocalizations::of(const QObject *context)
{
    LocalizationScope *scope = LocalizationScope::find(context);
    if (!scope)
        qFatal("AppLocalizations::of called outside a localisation scope");
    return scope->localizations();
}

} // namespace kelvara::l10n
