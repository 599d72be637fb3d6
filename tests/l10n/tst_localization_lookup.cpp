/*
 * Checks how a language preference and the system's UI languages resolve to one of the supported
 * languages, how catalogue lookup ignores script and country, and how LocalizationScope holds the
 * current choice for screens. resolveLocale takes the preference first and then the system list in
 * order, and falls back to German. LocalizationScope keeps both inputs, emits localeChanged only
 * when the resolved locale or its formats really change, is found by walking up QObject parents
 * from any attached object, and re-reads the system languages when the application receives a
 * locale-change event.
 */
#include <optional>

#include <QEvent>
#include <QSignalSpy>
#include <QTest>

#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_pt.h"
#include "l10n/localization_scope.h"
#include "l10n/localizations_delegate.h"

using namespace kelvara::l10n;

using Preference = std::optional<QString>;
// QTest::addColumn and QFETCH keep each cell in a QVariant, so std::optional<QString> must be a
// registered metatype; an empty optional means no preference at all.
Q_DECLARE_METATYPE(Preference)

class TestLocalizationLookup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resolvesPreferenceThenSystem_data();
    void resolvesPreferenceThenSystem();
    void supportedLocalesInOrder();
    void isSupportedLooksAtTheLanguageOnly_data();
    void isSupportedLooksAtTheLanguageOnly();
    void lookupIgnoresCountry();
    void lookupOfAnUnsupportedLanguageFails();
    void loadIsAlreadyFinished();
    void scopeTellsScreensAboutLanguageChanges();
    void scopeIsFoundFromBelowAnAttachedObject();
    void scopeFollowsTheSystemLocale();
    void numbersAndDatesFollowTheChosenLanguage_data();
    void numbersAndDatesFollowTheChosenLanguage();
    void formatsFollowTheSystemsVariantOfTheLanguage();
};

// The first supported system language wins, e.g. "ja-JP" is skipped and "en-US" gives en. With no
// supported system language the result is de. A present preference decides on its own: when it is
// unsupported or empty, the result is de even though the system offers a supported en-US.
void TestLocalizationLookup::resolvesPreferenceThenSystem_data()
{
    QTest::addColumn<Preference>("preference");
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QString>("expected");
    QTest::newRow("system ja then en") << Preference() << QStringList{"ja-JP", "en-US"} << "en";
    QTest::newRow("system ja only") << Preference() << QStringList{"ja"} << "de";
    QTest::newRow("no system language") << Preference() << QStringList{} << "de";
    QTest::newRow("system pt_BR") << Preference() << QStringList{"pt_BR"} << "pt";
    QTest::newRow("system de-CH") << Preference() << QStringList{"de-CH"} << "de";
    QTest::newRow("system with script") << Preference() << QStringList{"zh-Hans-CN", "it-Latn-IT"} << "it";
    QTest::newRow("preference fr on German system") << Preference("fr") << QStringList{"de-DE"} << "fr";
    QTest::newRow("unsupported preference") << Preference("nl") << QStringList{"en-US"} << "de";
    QTest::newRow("empty preference") << Preference("") << QStringList{"en-US"} << "de";
}

void TestLocalizationLookup::resolvesPreferenceThenSystem()
{
    QFETCH(Preference, preference);
    QFETCH(QStringList, system);
    QFETCH(QString, expected);
    // The expected locale has empty script and country, so resolution keeps only the language:
    // "zh-Hans-CN, it-Latn-IT" gives plain "it".
    QCOMPARE(resolveLocale(preference, system), (AppLocale{expected, {}, {}}));
}

void TestLocalizationLookup::supportedLocalesInOrder()
{
    QStringList codes;
    for (const AppLocale &locale : supportedLocales()) {
        // Every supported locale is language-only, so country-specific formats must come from
        // elsewhere, such as the system list.
        QVERIFY(locale.scriptCode.isEmpty() && locale.countryCode.isEmpty());
        codes << locale.languageCode;
    }
    QCOMPARE(codes, QStringList({"de", "en", "es", "fr", "it", "pt"}));
}

// isSupported reads only the language subtag. The retired codes stay unsupported because neither
// they nor the codes the row names give them are among the six languages.
void TestLocalizationLookup::isSupportedLooksAtTheLanguageOnly_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("supported");
    QTest::newRow("en_US") << "en_US" << true;
    QTest::newRow("pt-Latn-BR") << "pt-Latn-BR" << true;
    QTest::newRow("nl") << "nl" << false;
    QTest::newRow("retired iw becomes he") << "iw" << false;
    QTest::newRow("retired mo becomes ro") << "mo_MD" << false;
}

void TestLocalizationLookup::isSupportedLooksAtTheLanguageOnly()
{
    QFETCH(QString, locale);
    QFETCH(bool, supported);
    QCOMPARE(AppLocalizations::delegate.isSupported(AppLocale::fromString(locale)), supported);
    // The delegate compared with itself never asks for a reload, since its catalogues are fixed.
    QCOMPARE(AppLocalizations::delegate.shouldReload(AppLocalizations::delegate), false);
}

void TestLocalizationLookup::lookupIgnoresCountry()
{
    // Brazilian and European Portuguese both get the one Portuguese catalogue, named "pt" without
    // a country.
    for (const char *name : {"pt_BR", "pt_PT"}) {
        const auto l = lookupAppLocalizations(AppLocale::fromString(name));
        QVERIFY2(dynamic_cast<const AppLocalizationsPt *>(l.get()), name);
        QCOMPARE(l->localeName(), QStringLiteral("pt"));
    }
    const auto swiss = lookupAppLocalizations(AppLocale::fromString("de_CH"));
    QVERIFY(dynamic_cast<const AppLocalizationsDe *>(swiss.get()));
    QCOMPARE(swiss->localeName(), QStringLiteral("de"));
}

void TestLocalizationLookup::lookupOfAnUnsupportedLanguageFails()
{
    try {
        lookupAppLocalizations(AppLocale::fromString("xx-Latn-US"));
        QFAIL("an unsupported language was loaded");
    } catch (const UnsupportedLocaleError &e) {
        const QString message = QString::fromUtf8(e.what());
        // The locale in the message is written with underscores, so "xx-Latn-US" appears as
        // "xx_Latn_US".
        QVERIFY2(message.startsWith("AppLocalizations.delegate failed to load unsupported locale \"xx_Latn_US\". "
                                    "This is likely an issue with the localizations generation tool."),
                 qPrintable(message));
    }
    // The retired code "iw" throws the same error, matching the isSupported rows.
    QVERIFY_THROWS_EXCEPTION(UnsupportedLocaleError, lookupAppLocalizations(AppLocale::fromString("iw")));
}

void TestLocalizationLookup::loadIsAlreadyFinished()
{
    // load returns a future that is already finished, so callers can take the result at once;
    // "fr_CA" gives the French catalogue.
    const auto future = AppLocalizations::delegate.load(AppLocale::fromString("fr_CA"));
    QVERIFY(future.isFinished());
    QCOMPARE(future.result()->localeName(), QStringLiteral("fr"));
    QCOMPARE(future.result()->cancel(), QStringLiteral("Annuler"));
}

// The signal follows the resolved locale, not the string asked for. "nl" resolves to de and emits
// (count 3); asking for "de" afterwards resolves to the same locale, so the count stays 3.
void TestLocalizationLookup::scopeTellsScreensAboutLanguageChanges()
{
    LocalizationScope scope;
    scope.setSystemLanguages({"ja-JP", "en-GB"});
    QCOMPARE(scope.localizations().localeName(), QStringLiteral("en"));

    QSignalSpy changed(&scope, &LocalizationScope::localeChanged);
    scope.setPreferredLanguage(QStringLiteral("it"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(scope.localizations().cancel(), QStringLiteral("Annulla"));

    // Another system language changes nothing while a preference holds.
    scope.setSystemLanguages({"es-ES"});
    QCOMPARE(changed.count(), 1);

    // Back to following the system: the new system language shows.
    scope.setPreferredLanguage(std::nullopt);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(scope.locale(), (AppLocale{"es", {}, {}}));

    // An unsupported preference falls back to German; asking again for German is no change.
    scope.setPreferredLanguage(QStringLiteral("nl"));
    QCOMPARE(scope.localizations().localeName(), QStringLiteral("de"));
    scope.setPreferredLanguage(QStringLiteral("de"));
    QCOMPARE(changed.count(), 3);
}

void TestLocalizationLookup::scopeIsFoundFromBelowAnAttachedObject()
{
    LocalizationScope scope;
    scope.setPreferredLanguage(QStringLiteral("pt"));
    QObject window;
    QObject page(&window);
    QObject button(&page);
    // Before attach no ancestor carries a scope, so find returns nullptr.
    QCOMPARE(LocalizationScope::find(&button), nullptr);

    scope.attach(&window);
    // find walks from the button through page to window, where the scope is attached.
    QCOMPARE(LocalizationScope::find(&button), &scope);
    QCOMPARE(AppLocalizations::of(&button).closeAction(), QStringLiteral("Fechar"));

    // A screen asks again after a change and gets the new language.
    scope.setPreferredLanguage(QStringLiteral("fr"));
    QCOMPARE(AppLocalizations::of(&page).closeAction(), QStringLiteral("Fermer"));
}

void TestLocalizationLookup::scopeFollowsTheSystemLocale()
{
    LocalizationScope scope;
    scope.setSystemLanguages({"ja"});
    QCOMPARE(scope.locale().languageCode, QStringLiteral("de"));
    // The application hears of a new system locale; the scope takes the system's languages again.
    QSignalSpy changed(&scope, &LocalizationScope::localeChanged);
    // QTEST_GUILESS_MAIN provides the QCoreApplication instance this event is sent to.
    QEvent localeChange(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &localeChange);
    QCOMPARE(scope.locale(), resolveLocale(std::nullopt, QLocale::system().uiLanguages()));
    // The expected count depends on the machine: a system that already resolves to de leaves the
    // locale unchanged and emits nothing, any other emits once.
    QCOMPARE(changed.count(), scope.locale().languageCode == u"de" ? 0 : 1);
}

// qLocale uses the chosen language with the system's country when the system list holds that
// language at any position ("fr-CA" comes second). Otherwise it uses a default country per
// language, e.g. de_DE, en_US or pt_BR. For the Swiss row, 1234.5 with one decimal groups
// thousands with a right single quote.
void TestLocalizationLookup::numbersAndDatesFollowTheChosenLanguage_data()
{
    QTest::addColumn<Preference>("preference");
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("march");
    QTest::newRow("German on an English system") << Preference("de") << QStringList{"en-US"} << "de_DE" << "1.234,5" << "März";
    QTest::newRow("English on a German system") << Preference("en") << QStringList{"de-DE"} << "en_US" << "1,234.5" << "March";
    QTest::newRow("the system's Swiss German") << Preference() << QStringList{"de-CH"} << "de_CH" << "1’234.5" << "März";
    QTest::newRow("French on a Canadian French system")
        << Preference("fr") << QStringList{"en-US", "fr-CA"} << "fr_CA" << "1\u00a0234,5" << "mars";
    // Our Portuguese texts are Brazilian.
    QTest::newRow("Portuguese on an Italian system") << Preference("pt") << QStringList{"it-IT"} << "pt_BR" << "1.234,5" << "março";
    QTest::newRow("unsupported system language") << Preference() << QStringList{"ja-JP"} << "de_DE" << "1.234,5" << "März";
}

void TestLocalizationLookup::numbersAndDatesFollowTheChosenLanguage()
{
    QFETCH(Preference, preference);
    QFETCH(QStringList, system);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QString, march);
    LocalizationScope scope;
    scope.setSystemLanguages(system);
    scope.setPreferredLanguage(preference);
    QCOMPARE(scope.qLocale().name(), name);
    QCOMPARE(scope.qLocale().toString(1234.5, 'f', 1), number);
    // QLocale::monthName counts from 1, so 3 is March.
    QCOMPARE(scope.qLocale().monthName(3), march);
}

// A change of country within the same language tells screens through localeChanged but keeps the
// same catalogue object, checked by address.
void TestLocalizationLookup::formatsFollowTheSystemsVariantOfTheLanguage()
{
    LocalizationScope scope;
    scope.setSystemLanguages({"de-DE"});
    const AppLocalizations *catalogue = &scope.localizations();
    QSignalSpy changed(&scope, &LocalizationScope::localeChanged);
    // Same language, other formats: the screens hear of it, the catalogue stays.
    scope.setSystemLanguages({"de-CH"});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(scope.qLocale().name(), QStringLiteral("de_CH"));
    QCOMPARE(&scope.localizations(), catalogue);
    scope.setSystemLanguages({"de-CH", "en-US"});
    // Adding "en-US" after "de-CH" still resolves to de_CH, so no second signal is sent.
    QCOMPARE(changed.count(), 1);
}

QTEST_GUILESS_MAIN(TestLocalizationLookup)
#include "tst_localization_lookup.moc"
