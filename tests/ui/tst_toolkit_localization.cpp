/*
 * Checks that LocalizationScope gives Qt's own widgets, such as standard dialog buttons and spin
 * boxes, the texts and number format of the preferred language rather than the system's. The
 * system languages are set to something other than the language under test, so a passing result
 * can only come from the preferred one. Windows attached to the scope follow later language
 * changes.
 */
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "l10n/localization_scope.h"

using kelvara::l10n::LocalizationScope;

// Qt's own controls speak the language the user chose, with its number formats, not the system's.
class TestToolkitLocalization : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void standardButtonsSpeakTheChosenLanguage_data();
    void standardButtonsSpeakTheChosenLanguage();
    void openWindowsFollowALanguageChange();
};

void TestToolkitLocalization::standardButtonsSpeakTheChosenLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("close");
    QTest::newRow("de") << "de" << "Abbrechen" << "Schließen";
    QTest::newRow("en") << "en" << "Cancel" << "Close";
    QTest::newRow("es") << "es" << "Cancelar" << "Cerrar";
    QTest::newRow("fr") << "fr" << "Annuler" << "Fermer";
    QTest::newRow("it") << "it" << "Annulla" << "Chiudi";
    QTest::newRow("pt") << "pt" << "Cancelar" << "Fechar";
}

void TestToolkitLocalization::standardButtonsSpeakTheChosenLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, cancel);
    QFETCH(QString, close);
    LocalizationScope scope;
    // Japanese is in none of the rows, so a matching text cannot have come from the system
    // language.
    scope.setSystemLanguages({"ja-JP"});
    scope.setPreferredLanguage(language);
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Close)->text(), close);
    // The same words as our own buttons.
    QCOMPARE(cancel, scope.localizations().cancel());
    QCOMPARE(close, scope.localizations().closeAction());
}

void TestToolkitLocalization::openWindowsFollowALanguageChange()
{
    LocalizationScope scope;
    scope.setSystemLanguages({"en-US"});
    scope.setPreferredLanguage(QStringLiteral("de"));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &window);
    auto *spin = new QDoubleSpinBox(&window);
    spin->setDecimals(2);
    spin->setValue(2.5);
    layout->addWidget(buttons);
    layout->addWidget(spin);
    // Attaching is what lets later calls to setPreferredLanguage reach this open window.
    scope.attach(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    // German uses a decimal comma, so 2.5 shown with two decimals reads "2,50".
    QCOMPARE(spin->text(), QStringLiteral("2,50"));

    scope.setPreferredLanguage(QStringLiteral("fr"));
    // QTRY_COMPARE, because the open window may only pick up the new language as events are
    // processed.
    QTRY_COMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuler"));
    // French also uses a comma, so the text stays the same; only the switch to English below shows
    // that the format changed too.
    QCOMPARE(spin->text(), QStringLiteral("2,50"));

    scope.setPreferredLanguage(QStringLiteral("en"));
    QTRY_COMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    QCOMPARE(spin->text(), QStringLiteral("2.50"));
}

QTEST_MAIN(TestToolkitLocalization)
#include "tst_toolkit_localization.moc"
