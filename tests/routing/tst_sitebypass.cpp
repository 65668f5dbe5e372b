#include "controller/controller.h"
#include "controller/settingskeys.h"
#include "routing/bypassdomain.h"
#include "tests/support/testenv.h"

#include <QGuiApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kEmpty = QStringLiteral("Введите домен или URL.");
const QString kBadUrl = QStringLiteral("Не удалось прочитать домен из URL.");
const QString kIp = QStringLiteral("IP-адрес нельзя добавить как домен.");
const QString kNotFull = QStringLiteral("Укажите полный домен, например example.ru.");
const QString kWildcard = QStringLiteral("Wildcard допустим только в начале: *.example.ru.");
const QString kBadChars = QStringLiteral("Домен содержит недопустимые символы.");
const QString kDuplicate = QStringLiteral("Этот домен уже есть в списке.");

QStringList storedDomains()
{
    return QSettings().value(settingskeys::siteBypassDomains).toStringList();
}

QString label(int length)
{
    return QString(length, QLatin1Char('a'));
}

// A name of exactly `length` characters made of 63-character labels.
QString nameOfLength(int length)
{
    QString name;
    while (name.size() < length) {
        if (!name.isEmpty())
            name += QLatin1Char('.');
        name += label(int(qMin<qsizetype>(63, length - name.size())));
    }
    return name;
}

} // namespace

class SiteBypassTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void normalizes_data();
    void normalizes();

    void addStoresNormalisedDomain();
    void addRefusesWithMessage_data();
    void addRefusesWithMessage();
    void removeIgnoresBuiltinsAndMatchesAnyCase();
    void changesWithoutTunnelLeaveStatusAlone();
};

void SiteBypassTest::init()
{
    QSettings().clear();
}

void SiteBypassTest::normalizes_data()
{
    // clang-format off
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("domain"); // empty: refused
    QTest::addColumn<QString>("message");
    QTest::newRow("bare") << "example.ru" << "example.ru" << QString();
    QTest::newRow("upper case, padded") << "  Example.RU \t" << "example.ru" << QString();
    QTest::newRow("empty") << "" << QString() << kEmpty;
    QTest::newRow("whole URL") << "https://User:Secret@Mail.Example.COM:8443/inbox/a?b=c&d=e#top" << "mail.example.com" << QString();
    QTest::newRow("URL percent-encoded host") << "https://ex%41mple.ru/" << "example.ru" << QString();
    QTest::newRow("URL without host") << "https:///path" << QString() << kBadUrl;
    QTest::newRow("URL with bad port") << "https://example.ru:70000/" << QString() << kBadUrl;
    QTest::newRow("URL with IPv6") << "https://[2001:db8::1]:443/x" << QString() << kIp;
    QTest::newRow("URL Cyrillic") << "https://Пример.РФ/страница" << "xn--e1afmkfd.xn--p1ai" << QString();
    QTest::newRow("double slash") << "//Example.ru/path?x" << "example.ru" << QString();
    QTest::newRow("path") << "example.ru/a/b" << "example.ru" << QString();
    QTest::newRow("backslash") << "example.ru\\path" << QString() << kBadChars;
    QTest::newRow("wildcard") << "*.example.ru" << "example.ru" << QString();
    QTest::newRow("leading dot") << ".example.ru" << "example.ru" << QString();
    QTest::newRow("two wildcards") << "*.*.example.ru" << "example.ru" << QString();
    QTest::newRow("three wildcards") << "*.*.*.example.ru" << QString() << kWildcard;
    QTest::newRow("wildcard inside") << "a.*.example.ru" << QString() << kWildcard;
    QTest::newRow("wildcard in label") << "*example.ru" << QString() << kWildcard;
    QTest::newRow("wildcard in URL") << "https://*.example.ru/" << QString() << kBadUrl;
    QTest::newRow("wildcard on top-level domain") << "*.ru" << QString() << kNotFull;
    QTest::newRow("trailing dot") << "example.ru." << "example.ru" << QString();
    QTest::newRow("trailing dots") << "example.ru..." << "example.ru" << QString();
    QTest::newRow("trailing dot after port") << "example.ru.:443" << "example.ru" << QString();
    QTest::newRow("only dots") << "..." << QString() << kNotFull;
    QTest::newRow("empty label") << "example..ru" << QString() << kBadChars;
    QTest::newRow("port 443") << "example.ru:443" << "example.ru" << QString();
    QTest::newRow("port 65535") << "example.ru:65535" << "example.ru" << QString();
    QTest::newRow("port 0") << "example.ru:0" << "example.ru" << QString();
    QTest::newRow("port 65536") << "example.ru:65536" << QString() << kBadChars;
    QTest::newRow("signed port") << "example.ru:+443" << QString() << kBadChars;
    QTest::newRow("lone colon") << "example.ru:" << QString() << kBadChars;
    QTest::newRow("colon first") << ":443" << QString() << kNotFull;
    QTest::newRow("port and path") << "example.ru:443/x" << "example.ru" << QString();
    QTest::newRow("IPv4") << "192.168.1.10" << QString() << kIp;
    QTest::newRow("IPv6") << "2001:db8::1" << QString() << kIp;
    QTest::newRow("IPv6 in brackets") << "[2001:db8::1]" << QString() << kIp;
    QTest::newRow("digits only labels are no address") << "1.2.3.4.5" << "1.2.3.4.5" << QString();
    QTest::newRow("single label") << "localhost" << QString() << kNotFull;
    QTest::newRow("Cyrillic") << "пример.рф" << "xn--e1afmkfd.xn--p1ai" << QString();
    QTest::newRow("Cyrillic label, ASCII top level") << "сайт.example.com" << "xn--80aswg.example.com" << QString();
    QTest::newRow("Cyrillic single label") << "пример" << QString() << kNotFull;
    QTest::newRow("punycode kept") << "xn--e1afmkfd.xn--p1ai" << "xn--e1afmkfd.xn--p1ai" << QString();
    QTest::newRow("exclamation mark") << "ex!ample.ru" << QString() << kBadChars;
    QTest::newRow("underscore") << "my_site.ru" << QString() << kBadChars;
    QTest::newRow("inner space") << "exa mple.ru" << QString() << kBadChars;
    QTest::newRow("line break inside") << "example.ru\nevil.ru" << QString() << kBadChars;
    QTest::newRow("leading hyphen") << "-example.ru" << QString() << kBadChars;
    QTest::newRow("inner hyphens") << "my--site.ru" << "my--site.ru" << QString();
    QTest::newRow("63-character label") << label(63) + ".ru" << label(63) + ".ru" << QString();
    QTest::newRow("64-character label") << label(64) + ".ru" << QString() << kBadChars;
    QTest::newRow("253 characters") << nameOfLength(253) << nameOfLength(253) << QString();
    QTest::newRow("254 characters") << nameOfLength(254) << QString() << kNotFull;
    // clang-format on
}

void SiteBypassTest::normalizes()
{
    QFETCH(QString, input);
    QFETCH(QString, domain);
    QFETCH(QString, message);

    QString error = QStringLiteral("старое сообщение");
    QCOMPARE(normalizeBypassDomain(input, &error), domain);
    QCOMPARE(error, message);
    QCOMPARE(normalizeBypassDomain(input), domain);
    if (!domain.isEmpty()) {
        // What the normaliser returns is stored, and stored domains are normalised again
        // at every start: they must come back unchanged.
        QCOMPARE(normalizeBypassDomain(domain), domain);
    }
}

void SiteBypassTest::addStoresNormalisedDomain()
{
    Controller controller;
    controller.addBypassDomain(QStringLiteral("no domain"));
    QVERIFY(!controller.bypassDomainError().isEmpty());

    QSignalSpy listSpy(&controller, &Controller::bypassDomainsChanged);
    QSignalSpy errorSpy(&controller, &Controller::bypassDomainErrorChanged);
    QVERIFY(controller.addBypassDomain(QStringLiteral("https://Пример.рф/путь?x=1")));
    QCOMPARE(listSpy.count(), 1);
    QCOMPARE(errorSpy.count(), 1);
    QVERIFY(controller.bypassDomainError().isEmpty());
    QCOMPARE(storedDomains(), QStringList({"xn--e1afmkfd.xn--p1ai"}));

    QVERIFY(controller.addBypassDomain(QStringLiteral("*.example.org")));
    QCOMPARE(storedDomains(), QStringList({"xn--e1afmkfd.xn--p1ai", "example.org"}));
    QCOMPARE(Controller().effectiveBypassDomains(),
             builtinBypassDomains() + QStringList({"xn--e1afmkfd.xn--p1ai", "example.org"}));
    // The list shows the built-in domains first, then the user's in the order added.
    QVariantList shown;
    for (const QString& domain : builtinBypassDomains())
        shown.append(QVariantMap{{"domain", domain}, {"builtin", true}});
    shown.append(QVariantMap{{"domain", "xn--e1afmkfd.xn--p1ai"}, {"builtin", false}});
    shown.append(QVariantMap{{"domain", "example.org"}, {"builtin", false}});
    QCOMPARE(controller.property("bypassDomains").toList(), shown);
    // An error that was already empty is not announced again.
    QCOMPARE(errorSpy.count(), 1);
}

void SiteBypassTest::addRefusesWithMessage_data()
{
    // clang-format off
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::newRow("built-in domain") << builtinBypassDomains().constFirst() << kDuplicate;
    QTest::newRow("user domain in other case") << "Mine.Example" << kDuplicate;
    QTest::newRow("not a domain") << "mine" << kNotFull;
    // clang-format on
}

void SiteBypassTest::addRefusesWithMessage()
{
    QFETCH(QString, input);
    QFETCH(QString, message);
    Controller controller;
    QVERIFY(controller.addBypassDomain(QStringLiteral("mine.example")));
    const QVariantList before = controller.bypassDomains();

    QSignalSpy listSpy(&controller, &Controller::bypassDomainsChanged);
    QSignalSpy errorSpy(&controller, &Controller::bypassDomainErrorChanged);
    QVERIFY(!controller.addBypassDomain(input));
    QCOMPARE(controller.bypassDomainError(), message);
    QCOMPARE(errorSpy.count(), 1);
    QCOMPARE(listSpy.count(), 0);
    QCOMPARE(controller.bypassDomains(), before);
    QCOMPARE(storedDomains(), QStringList({"mine.example"}));

    // The same refusal again changes nothing and is not announced again.
    QVERIFY(!controller.addBypassDomain(input));
    QCOMPARE(errorSpy.count(), 1);
}

void SiteBypassTest::removeIgnoresBuiltinsAndMatchesAnyCase()
{
    Controller controller;
    QVERIFY(controller.addBypassDomain(QStringLiteral("one.example")));
    QVERIFY(controller.addBypassDomain(QStringLiteral("two.example")));
    controller.addBypassDomain(QStringLiteral("bad input"));
    QVERIFY(!controller.bypassDomainError().isEmpty());

    QSignalSpy listSpy(&controller, &Controller::bypassDomainsChanged);
    controller.removeBypassDomain(builtinBypassDomains().constFirst().toUpper());
    controller.removeBypassDomain(QStringLiteral("three.example"));
    // The argument is matched as shown in the list, not normalised.
    controller.removeBypassDomain(QStringLiteral("*.one.example"));
    QCOMPARE(listSpy.count(), 0);
    QCOMPARE(controller.bypassDomains().size(), 6);
    QVERIFY(!controller.bypassDomainError().isEmpty());

    controller.removeBypassDomain(QStringLiteral("ONE.Example"));
    QCOMPARE(listSpy.count(), 1);
    QVERIFY(controller.bypassDomainError().isEmpty());
    QCOMPARE(storedDomains(), QStringList({"two.example"}));
    QCOMPARE(controller.effectiveBypassDomains(),
             builtinBypassDomains() + QStringList({"two.example"}));
}

void SiteBypassTest::changesWithoutTunnelLeaveStatusAlone()
{
    Controller controller;
    QSignalSpy statusSpy(&controller, &Controller::statusChanged);
    QVERIFY(controller.addBypassDomain(QStringLiteral("site.example")));
    controller.removeBypassDomain(QStringLiteral("site.example"));
    controller.setProcessRouteMode(QStringLiteral("include"));
    controller.toggleProcessSelection(QStringLiteral("app.exe"), true);
    controller.toggleProcessSelection(QStringLiteral("app.exe"), false);
    QCOMPARE(statusSpy.count(), 0);
    QCOMPARE(controller.status(), QStringLiteral("Отключено"));
    QCOMPARE(storedDomains(), QStringList());
}

ORVIK_TEST_MAIN(SiteBypassTest, QGuiApplication)
#include "tst_sitebypass.moc"
