#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"

class QTranslator;

namespace kelvara::l10n {

// Holds the catalogue of the current language for the screens below it and tells them when the
// language changes. The shell creates one, attaches it to its top-level windows and passes the
// user's preference; AppLocalizations::of finds it from any object below an attached one.
class LocalizationScope : public QObject
{
    Q_OBJECT
public:
    // Starts with the system's languages and no preference, and follows changes of them.
    explicit LocalizationScope(QObject *parent = nullptr);
    ~LocalizationScope() override;

    // The language the user chose, or none to follow the system.
    void setPreferredLanguage(const std::optional<QString> &languageCode);
    // The system's preferred languages, most preferred first ("en-US", "pt_BR", ...).
    void setSystemLanguages(const QStringList &languages);

    const AppLocale &locale() const { return m_locale; }
    const AppLocalizations &localizations() const { return *m_localizations; }
    // Numbers and dates on screen follow the chosen language, not the system: the system's own
    // variant of that language where it speaks it (de_CH on a Swiss system), else the usual one.
    const QLocale &qLocale() const { return m_qLocale; }

    // Makes the scope the one of `root` and of every object below it; a widget root also takes
    // qLocale(), so the toolkit's own controls (spin boxes, date pickers) format alike.
    void attach(QObject *root);
    // The scope of the context: itself, an attached object or a parent of one; null when none.
    static LocalizationScope *find(const QObject *context);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // The language or its formats changed; the catalogue and qLocale() are already in place.
    void localeChanged(const kelvara::l10n::AppLocale &locale);

private:
    void resolve();
    void installToolkitTranslations();
    void applyLocaleTo(QObject *root) const;

    std::optional<QString> m_preference;
    QStringList m_systemLanguages;
    AppLocale m_locale;
    QLocale m_qLocale;
    QList<QPointer<QObject>> m_attached;
    std::shared_ptr<const AppLocalizations> m_localizations;
    std::unique_ptr<QTranslator> m_toolkitTranslator;
};

} // namespace kelvara::l10n
