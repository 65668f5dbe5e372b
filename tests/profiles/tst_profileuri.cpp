#include "profiles/profileuri.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrlQuery>

Q_DECLARE_METATYPE(ServerProfile)

namespace {

const QString kId = QStringLiteral("4f2a8c1e-9b7d-4e3a-a1c5-6d8e0f2b3a79");
const QString kKey = QStringLiteral("T6Kjg4wccAPAOW4_9cYuSpjpgagEyV4EFAq9fj7R_O4");

// Puts the test id and key in place of "{ID}" and "{KEY}" (QString::arg would also take the
// percent escapes of the URIs for place markers).
QString withIds(QString text)
{
    return text.replace(QLatin1String("{ID}"), kId).replace(QLatin1String("{KEY}"), kKey);
}

// "vless://ID@h:443?" followed by the query: the smallest VLESS line that gets past the address.
QString vless(const QString& query)
{
    return withIds(QStringLiteral("vless://{ID}@h:443?")) + query;
}

QString tls(const QString& extra = {})
{
    return vless(QStringLiteral("security=tls&sni=s") + extra);
}

QString reality(const QString& extra)
{
    return vless(withIds(QStringLiteral("security=reality&sni=s&pbk={KEY}")) + extra);
}

// Every field on its own line, so a failed comparison names the field that differs.
QStringList fields(const ServerProfile& p)
{
    return {
        QStringLiteral("kind=%1").arg(static_cast<int>(p.kind)),
        QStringLiteral("name=") + p.name,
        QStringLiteral("uri=") + p.uri,
        QStringLiteral("host=") + p.host,
        QStringLiteral("credential=") + p.credential,
        QStringLiteral("obfsPassword=") + p.obfsPassword,
        QStringLiteral("sni=") + p.sni,
        QStringLiteral("publicKey=") + p.publicKey,
        QStringLiteral("shortId=") + p.shortId,
        QStringLiteral("serviceName=") + p.serviceName,
        QStringLiteral("authority=") + p.authority,
        QStringLiteral("grpcMultiMode=%1").arg(p.grpcMultiMode),
        QStringLiteral("path=") + p.path,
        QStringLiteral("hostHeader=") + p.hostHeader,
        QStringLiteral("fingerprint=") + p.fingerprint,
        QStringLiteral("security=") + p.security,
        QStringLiteral("flow=") + p.flow,
        QStringLiteral("xhttpMode=") + p.xhttpMode,
        QStringLiteral("fragmentLengths=") + p.fragmentLengths,
        QStringLiteral("fragmentDelays=") + p.fragmentDelays,
        QStringLiteral("fragmentPackets=") + p.fragmentPackets,
        QStringLiteral("fragmentMaxSplit=") + p.fragmentMaxSplit,
        QStringLiteral("port=%1").arg(p.port),
    };
}

} // namespace

class TestProfileUri : public QObject
{
    Q_OBJECT

private slots:
    void rejection_data();
    void rejection();
    void accepted_data();
    void accepted();
    void acceptedVariants_data();
    void acceptedVariants();
    void errorContract();
    void label_data();
    void label();
    void range_data();
    void range();
    void queryLookup_data();
    void queryLookup();
};

void TestProfileUri::rejection_data()
{
    // clang-format off
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("message");

    const QString address = QStringLiteral("Некорректный адрес сервера");
    QTest::newRow("no port") << withIds(QStringLiteral("vless://{ID}@h?security=tls&sni=s")) << address;
    QTest::newRow("port 0") << QStringLiteral("trojan://p@h:0?security=tls&sni=s") << address;
    QTest::newRow("port 65536") << QStringLiteral("hy2://p@h:65536") << address;
    QTest::newRow("no host") << QStringLiteral("hy2://p@:443") << address;
    QTest::newRow("not a url") << QStringLiteral("just text") << address;
    QTest::newRow("address before scheme") << QStringLiteral("ss://x@h") << address;
    QTest::newRow("empty") << QString() << address;

    QTest::newRow("scheme") << QStringLiteral("ss://x@h:1") << QStringLiteral("Неподдерживаемый протокол: ss");
    QTest::newRow("scheme lower-cased") << QStringLiteral("VMESS://x@h:1") << QStringLiteral("Неподдерживаемый протокол: vmess");

    const QString key = QStringLiteral("Неподдерживаемый ключ или шифрование VLESS");
    QTest::newRow("nil id") << QStringLiteral("vless://00000000-0000-0000-0000-000000000000@h:443?security=tls&sni=s") << key;
    QTest::newRow("id not a uuid") << QStringLiteral("vless://user@h:443?security=tls&sni=s") << key;
    QTest::newRow("id with trailing line feed") << withIds(QStringLiteral("vless://{ID}%0A@h:443?security=tls&sni=s")) << key;
    QTest::newRow("id with trailing text") << withIds(QStringLiteral("vless://{ID}ab@h:443?security=tls&sni=s")) << key;
    QTest::newRow("encryption") << tls(QStringLiteral("&encryption=aes-128-gcm")) << key;

    const QString security = QStringLiteral("Для VLESS требуется TLS или REALITY");
    QTest::newRow("no security") << vless(QStringLiteral("sni=s")) << security;
    QTest::newRow("security upper case") << vless(QStringLiteral("security=TLS&sni=s")) << security;
    QTest::newRow("no sni") << vless(QStringLiteral("security=tls")) << QStringLiteral("В профиле не указан SNI");

    const QString realityError = QStringLiteral("Некорректные параметры REALITY");
    QTest::newRow("pbk 42") << vless(QStringLiteral("security=reality&sni=s&pbk=") + kKey.left(42)) << realityError;
    QTest::newRow("pbk 44") << reality(QStringLiteral("A")) << realityError;
    QTest::newRow("pbk standard alphabet") << vless(QStringLiteral("security=reality&sni=s&pbk=%2B") + kKey.mid(1)) << realityError;
    QTest::newRow("pbk trailing line feed") << reality(QStringLiteral("%0A")) << realityError;
    QTest::newRow("sid odd") << reality(QStringLiteral("&sid=abc")) << realityError;
    QTest::newRow("sid 18") << reality(QStringLiteral("&sid=0123456789abcdef01")) << realityError;
    QTest::newRow("sid not hex") << reality(QStringLiteral("&sid=zz")) << realityError;

    QTest::newRow("flow") << tls(QStringLiteral("&flow=xtls-rprx-direct")) << QStringLiteral("Неподдерживаемый VLESS flow");
    QTest::newRow("vless grpc no service") << tls(QStringLiteral("&type=grpc")) << QStringLiteral("Не указано имя gRPC-сервиса");

    const QString vision = QStringLiteral("XTLS Vision поддерживается только с TCP");
    QTest::newRow("vision grpc") << tls(QStringLiteral( "&type=grpc&serviceName=g&flow=xtls-rprx-vision")) << vision;
    QTest::newRow("vision ws") << tls(QStringLiteral("&type=ws&flow=xtls-rprx-vision")) << vision;
    QTest::newRow("vision xhttp") << tls(QStringLiteral("&type=xhttp&flow=xtls-rprx-vision")) << vision;
    QTest::newRow("vless transport") << tls(QStringLiteral("&type=kcp")) << QStringLiteral("Неподдерживаемый транспорт VLESS: kcp");

    const QString trojan = QStringLiteral("Неподдерживаемый профиль Trojan");
    QTest::newRow("trojan no password") << QStringLiteral("trojan://h:443?security=tls&sni=s") << trojan;
    QTest::newRow("trojan no sni") << QStringLiteral("trojan://p@h:443?security=tls") << trojan;
    QTest::newRow("trojan reality") << QStringLiteral("trojan://p@h:443?security=reality&sni=s") << trojan;
    QTest::newRow("trojan ws") << QStringLiteral("trojan://p@h:443?security=tls&sni=s&type=ws") << trojan;

    QTest::newRow("hy2 no key") << QStringLiteral("hy2://h:443") << QStringLiteral("В профиле Hysteria2 нет ключа");
    QTest::newRow("hy2 obfs") << QStringLiteral("hy2://k@h:443?obfs=xor") << QStringLiteral("Неподдерживаемая маскировка Hysteria2");

    const QString serviceName = QStringLiteral("Некорректное имя gRPC-сервиса");
    QTest::newRow("trojan grpc no service") << QStringLiteral("trojan://p@h:443?security=tls&sni=s&type=grpc") << serviceName;
    QTest::newRow("service with line feed") << tls(QStringLiteral("&type=grpc&serviceName=g%0A")) << serviceName;
    QTest::newRow("authority with carriage return") << tls(QStringLiteral("&type=grpc&serviceName=g&authority=a%0Db")) << serviceName;
    QTest::newRow("grpc mode") << tls(QStringLiteral("&type=grpc&serviceName=g&mode=multi2")) << QStringLiteral("Неподдерживаемый режим gRPC");

    const QString alpn = QStringLiteral("Для gRPC требуется ALPN h2");
    QTest::newRow("alpn http/1.1") << tls(QStringLiteral("&type=grpc&serviceName=g&alpn=http/1.1")) << alpn;
    QTest::newRow("alpn not trimmed") << tls(QStringLiteral("&type=grpc&serviceName=g&alpn=http/1.1,%20h2")) << alpn;
    QTest::newRow("alpn case") << tls(QStringLiteral("&type=grpc&serviceName=g&alpn=H2")) << alpn;

    QTest::newRow("ws reality") << reality(QStringLiteral("&type=ws")) << QStringLiteral("WebSocket требует TLS");
    const QString path = QStringLiteral("Некорректный путь транспорта");
    QTest::newRow("path relative") << tls(QStringLiteral("&type=ws&path=ws")) << path;
    QTest::newRow("path line feed") << tls(QStringLiteral("&type=xhttp&path=/a%0A")) << path;
    QTest::newRow("ws host with CR LF") << tls(QStringLiteral("&type=ws&host=a%0D%0AX-Evil:%201")) << path;
    QTest::newRow("xhttp host with tab") << tls(QStringLiteral("&type=xhttp&host=a%09b")) << path;
    QTest::newRow("sni with line feed") << vless(QStringLiteral("security=tls&sni=s%0A")) << address;
    QTest::newRow("fp with carriage return") << tls(QStringLiteral("&fp=chrome%0D")) << address;
    QTest::newRow("trojan password with NUL") << QStringLiteral("trojan://p%00@h:443?security=tls&sni=s") << trojan;
    QTest::newRow("hy2 obfs password with line feed") << QStringLiteral("hy2://k@h:443?obfs=salamander&obfs-password=x%0A") << QStringLiteral("Неподдерживаемая маскировка Hysteria2");
    const QString xhttpMode = QStringLiteral("Неизвестный режим XHTTP");
    QTest::newRow("ws mode gun") << tls(QStringLiteral("&type=ws&mode=gun")) << xhttpMode;
    QTest::newRow("xhttp mode case") << tls(QStringLiteral("&type=xhttp&mode=Auto")) << xhttpMode;
    QTest::newRow("xhttp extra") << tls(QStringLiteral("&type=xhttp&extra=%7B%7D")) << QStringLiteral( "Расширенные параметры XHTTP требуют поддержки в клиенте");

    const QString insecure = QStringLiteral("Небезопасная проверка TLS не поддерживается");
    QTest::newRow("allowInsecure") << tls(QStringLiteral("&allowInsecure=1")) << insecure;
    QTest::newRow("insecure hy2") << QStringLiteral("hy2://k@h:443?insecure=1") << insecure;
    QTest::newRow("insecure trojan") << QStringLiteral("trojan://p@h:443?security=tls&sni=s&insecure=1") << insecure;

    QTest::newRow("hy2 fragment") << QStringLiteral("hy2://k@h:443?fragment=1,1,tlshello") << QStringLiteral( "Фрагментация доступна только для TCP-транспортов");
    const QString fragment = QStringLiteral("Некорректная фрагментация");
    QTest::newRow("fragment 2 items") << tls(QStringLiteral("&fragment=100-200,10")) << fragment;
    QTest::newRow("fragment 5 items") << tls(QStringLiteral("&fragment=1,1,tlshello,1,1")) << fragment;
    QTest::newRow("fragment packets") << tls(QStringLiteral("&fragment=1,1,1-3")) << fragment;
    const QString range = QStringLiteral("Некорректный диапазон фрагментации");
    QTest::newRow("fragment lengths 0") << tls(QStringLiteral("&fragment=0-10,1,tlshello")) << range;
    QTest::newRow("fragment delays 1001") << tls(QStringLiteral("&fragment=1,1001,tlshello")) << range;
    QTest::newRow("fragment split 0") << tls(QStringLiteral("&fragment=1,1,tlshello,0")) << range;
    QTest::newRow("fragment split empty") << tls(QStringLiteral("&fragment=1,1,tlshello,")) << range;
    // clang-format on
}

void TestProfileUri::rejection()
{
    QFETCH(QString, uri);
    QFETCH(QString, message);

    ServerProfile out;
    QString error;
    QVERIFY(!parseProfileUri(uri, out, &error));
    QCOMPARE(error, message);
}

void TestProfileUri::accepted_data()
{
    // clang-format off
    QTest::addColumn<QString>("uri");
    QTest::addColumn<ServerProfile>("expected");

    {
        ServerProfile p;
        p.kind = ProfileKind::VlessTcp;
        p.uri = withIds(QStringLiteral(
            "vless://{ID}@203.0.113.7:8443?type=tcp&security=reality&sni=www.example.com"
            "&pbk={KEY}&sid=0a1b&flow=xtls-rprx-vision#Frankfurt%20%231"));
        p.name = QStringLiteral("Frankfurt #1");
        p.host = QStringLiteral("203.0.113.7");
        p.credential = kId;
        p.sni = QStringLiteral("www.example.com");
        p.publicKey = kKey;
        p.shortId = QStringLiteral("0a1b");
        p.fingerprint = QStringLiteral("chrome");
        p.security = QStringLiteral("reality");
        p.flow = QStringLiteral("xtls-rprx-vision");
        p.port = 8443;
        QTest::newRow("vless tcp reality") << QStringLiteral("  \t") + p.uri + QStringLiteral("\r\n") << p;
    }
    {
        ServerProfile p;
        p.kind = ProfileKind::VlessTcp;
        p.uri = withIds(
            QStringLiteral("vless://{ID}@vpn.example.net:443?security=tls&sni=cdn.example.net"
                           "&fp=firefox&encryption=none&fragment=100-200,10-20,tlshello,5"
                           "&allowInsecure=true&insecure=0"));
        p.name = QStringLiteral("vpn.example.net");
        p.host = QStringLiteral("vpn.example.net");
        p.credential = kId;
        p.sni = QStringLiteral("cdn.example.net");
        p.fingerprint = QStringLiteral("firefox");
        p.security = QStringLiteral("tls");
        p.fragmentLengths = QStringLiteral("100-200");
        p.fragmentDelays = QStringLiteral("10-20");
        p.fragmentPackets = QStringLiteral("tlshello");
        p.fragmentMaxSplit = QStringLiteral("5");
        p.port = 443;
        QTest::newRow("vless tcp tls fragment") << p.uri << p;
    }
    {
        ServerProfile p;
        p.kind = ProfileKind::VlessGrpc;
        p.uri = withIds(
            QStringLiteral("vless://{ID}@[2001:db8::1]:443?type=grpc&security=reality&sni=s"
                           "&pbk={KEY}&fp=safari&serviceName=svc%2Fa&authority=auth.example"
                           "&mode=multi&alpn=h2,http/1.1#%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0"));
        p.name = QStringLiteral("Москва");
        p.host = QStringLiteral("2001:db8::1");
        p.credential = kId;
        p.sni = QStringLiteral("s");
        p.publicKey = kKey;
        p.serviceName = QStringLiteral("svc/a");
        p.authority = QStringLiteral("auth.example");
        p.grpcMultiMode = true;
        p.fingerprint = QStringLiteral("safari");
        p.security = QStringLiteral("reality");
        p.port = 443;
        QTest::newRow("vless grpc reality") << p.uri << p;
    }
    {
        ServerProfile p;
        p.kind = ProfileKind::VlessWebSocket;
        p.uri = withIds(
            QStringLiteral("vless://{ID}@h.example:2053?type=ws&security=tls&sni=front.example"));
        p.name = QStringLiteral("h.example");
        p.host = QStringLiteral("h.example");
        p.credential = kId;
        p.sni = QStringLiteral("front.example");
        p.path = QStringLiteral("/");
        p.hostHeader = QStringLiteral("front.example");
        p.security = QStringLiteral("tls");
        p.xhttpMode = QStringLiteral("auto");
        p.port = 2053;
        QTest::newRow("vless ws defaults") << p.uri << p;
    }
    {
        ServerProfile p;
        p.kind = ProfileKind::VlessXhttp;
        p.uri = withIds(
            QStringLiteral("vless://{ID}@h.example:443?type=xhttp&security=reality&sni=s&pbk={KEY}"
                           "&sid=&host=cdn.example&path=%2Fx%3Fed%3D2048&mode=stream-one#x"));
        p.uri.replace(kId, kId.toUpper()); // the id's hexadecimal digits in either case
        p.name = QStringLiteral("x");
        p.host = QStringLiteral("h.example");
        p.credential = kId.toUpper();
        p.sni = QStringLiteral("s");
        p.publicKey = kKey;
        p.path = QStringLiteral("/x?ed=2048");
        p.hostHeader = QStringLiteral("cdn.example");
        p.fingerprint = QStringLiteral("chrome");
        p.security = QStringLiteral("reality");
        p.xhttpMode = QStringLiteral("stream-one");
        p.port = 443;
        QTest::newRow("vless xhttp reality") << p.uri << p;
    }
    {
        ServerProfile p;
        p.kind = ProfileKind::TrojanTcp;
        p.uri = QStringLiteral("trojan://p%40ss%3Aw0rd@t.example:443?security=tls&sni=t.example"
                               "&type=raw&fragment=1,0,tlshello#T");
        p.name = QStringLiteral("T");
        p.host = QStringLiteral("t.example");
        p.credential = QStringLiteral("p@ss:w0rd");
        p.sni = QStringLiteral("t.example");
        p.security = QStringLiteral("tls");
        p.fragmentLengths = QStringLiteral("1");
        p.fragmentDelays = QStringLiteral("0");
        p.fragmentPackets = QStringLiteral("tlshello");
        p.port = 443;
        QTest::newRow("trojan tcp") << p.uri << p;
    }
    {
        ServerProfile p;
        p.kind = ProfileKind::TrojanGrpc;
        p.uri = QStringLiteral("trojan://secret@t.example:8443?security=tls&sni=s&type=grpc"
                               "&serviceName=tun&mode=gun&fp=chrome");
        p.name = QStringLiteral("t.example");
        p.host = QStringLiteral("t.example");
        p.credential = QStringLiteral("secret");
        p.sni = QStringLiteral("s");
        p.serviceName = QStringLiteral("tun");
        p.fingerprint = QStringLiteral("chrome");
        p.security = QStringLiteral("tls");
        p.port = 8443;
        QTest::newRow("trojan grpc") << p.uri << p;
    }
    {
        ServerProfile p;
        p.kind = ProfileKind::Hysteria2;
        p.uri = QStringLiteral("hysteria2://user:pa%20ss@hy.example:36712?obfs=salamander"
                               "&obfs-password=o%2Bp&security=whatever&type=kcp#Hy");
        p.name = QStringLiteral("Hy");
        p.host = QStringLiteral("hy.example");
        p.credential = QStringLiteral("user:pa ss");
        p.obfsPassword = QStringLiteral("o+p");
        p.sni = QStringLiteral("hy.example");
        p.security = QStringLiteral("whatever");
        p.port = 36712;
        QTest::newRow("hysteria2 user and password") << p.uri << p;
    }
    {
        ServerProfile p;
        p.kind = ProfileKind::Hysteria2;
        p.uri = QStringLiteral("HY2://k3y@hy.example:443?sni=other.example&fp=edge");
        p.name = QStringLiteral("hy.example");
        p.host = QStringLiteral("hy.example");
        p.credential = QStringLiteral("k3y");
        p.sni = QStringLiteral("other.example");
        p.fingerprint = QStringLiteral("edge");
        p.port = 443;
        QTest::newRow("hy2 upper-case scheme") << p.uri << p;
    }
    // clang-format on
}

void TestProfileUri::accepted()
{
    QFETCH(QString, uri);
    QFETCH(ServerProfile, expected);

    ServerProfile out;
    QString error;
    QVERIFY2(parseProfileUri(uri, out, &error), qPrintable(error));
    QCOMPARE(fields(out), fields(expected));
    QVERIFY(out == expected);
}

// Single fields of profiles that differ from a full row above in one parameter.
void TestProfileUri::acceptedVariants_data()
{
    // clang-format off
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");

    QTest::newRow("raw is tcp") << tls(QStringLiteral("&type=raw")) << "kind" << "3";
    QTest::newRow("tls keeps empty fp") << tls() << "fingerprint" << "";
    QTest::newRow("reality empty sid") << reality(QStringLiteral("&sid=")) << "shortId" << "";
    QTest::newRow("reality 16-digit sid") << reality(QStringLiteral("&sid=0123456789ABCDEF")) << "shortId" << "0123456789ABCDEF";
    QTest::newRow("braced id") << withIds(QStringLiteral("vless://{{ID}}@h:443?security=tls&sni=s")) << "credential" << QLatin1Char('{') + kId + QLatin1Char('}');
    QTest::newRow("grpc no mode") << tls(QStringLiteral("&type=grpc&serviceName=g")) << "grpcMultiMode" << "0";
    QTest::newRow("grpc no alpn keeps xhttpMode empty") << tls(QStringLiteral("&type=grpc&serviceName=g")) << "xhttpMode" << "";
    QTest::newRow("ws host header") << tls(QStringLiteral("&type=ws&host=a.example&path=/p")) << "hostHeader" << "a.example";
    QTest::newRow("ws packet-up") << tls(QStringLiteral("&type=ws&mode=packet-up")) << "xhttpMode" << "packet-up";
    QTest::newRow("hy2 password only") << QStringLiteral("hy2://:pw@h:443") << "credential" << ":pw";
    QTest::newRow("plus kept in credential") << QStringLiteral("hy2://a+b@h:443") << "credential" << "a+b";
    QTest::newRow("host fully decoded") << QStringLiteral("hy2://k@h%2Dx.example:443") << "host" << "h-x.example";
    // clang-format on
}

void TestProfileUri::acceptedVariants()
{
    QFETCH(QString, uri);
    QFETCH(QString, field);
    QFETCH(QString, value);

    ServerProfile out;
    QString error;
    QVERIFY2(parseProfileUri(uri, out, &error), qPrintable(error));
    const QString prefix = field + QLatin1Char('=');
    const QStringList matching = fields(out).filter(QRegularExpression(u'^' + prefix));
    QCOMPARE(matching.size(), 1);
    QCOMPARE(matching.first().mid(prefix.size()), value);
}

void TestProfileUri::errorContract()
{
    ServerProfile sentinel;
    sentinel.name = QStringLiteral("untouched");
    sentinel.port = 7;

    ServerProfile out = sentinel;
    QString error = QStringLiteral("stale");
    QVERIFY(!parseProfileUri(tls(QStringLiteral("&type=kcp")), out, &error));
    QVERIFY(out == sentinel);
    QVERIFY(!parseProfileUri(QStringLiteral("ss://x@h:1"), out));
    QVERIFY(out == sentinel);

    QVERIFY(parseProfileUri(tls(), out, &error));
    QCOMPARE(error, QString());
    QCOMPARE(out.port, 443);
    QVERIFY(parseProfileUri(tls(), out));
}

void TestProfileUri::label_data()
{
    // clang-format off
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("label");

    QTest::newRow("vless tcp tls") << tls() << QStringLiteral("VLESS · TCP · TLS");
    QTest::newRow("vless raw tls") << tls(QStringLiteral("&type=raw")) << QStringLiteral("VLESS · TCP · TLS");
    QTest::newRow("vless tcp reality") << reality(QString()) << QStringLiteral("VLESS · TCP · REALITY");
    QTest::newRow("vless grpc tls") << tls(QStringLiteral("&type=grpc&serviceName=g")) << QStringLiteral("VLESS · gRPC · TLS");
    QTest::newRow("vless grpc reality") << reality(QStringLiteral("&type=grpc&serviceName=g")) << QStringLiteral("VLESS · gRPC · REALITY");
    QTest::newRow("vless ws") << tls(QStringLiteral("&type=ws")) << QStringLiteral("VLESS · WebSocket · TLS");
    QTest::newRow("vless xhttp tls") << tls(QStringLiteral("&type=xhttp")) << QStringLiteral("VLESS · XHTTP · TLS");
    QTest::newRow("vless xhttp reality") << reality(QStringLiteral("&type=xhttp")) << QStringLiteral("VLESS · XHTTP · REALITY");
    QTest::newRow("trojan tcp") << QStringLiteral("trojan://p@h:443?security=tls&sni=s") << QStringLiteral("Trojan · TCP · TLS");
    QTest::newRow("trojan grpc") << QStringLiteral("trojan://p@h:443?security=tls&sni=s&type=grpc&serviceName=g") << QStringLiteral("Trojan · gRPC · TLS");
    QTest::newRow("hysteria2") << QStringLiteral("hysteria2://k@h:443") << QStringLiteral("Hysteria2");
    // clang-format on
}

void TestProfileUri::label()
{
    QFETCH(QString, uri);
    QFETCH(QString, label);

    ServerProfile out;
    QString error;
    QVERIFY2(parseProfileUri(uri, out, &error), qPrintable(error));
    QCOMPARE(protocolLabel(out), label);

    ServerProfile unknown = out;
    unknown.kind = static_cast<ProfileKind>(7);
    QCOMPARE(protocolLabel(unknown), QString());
}

void TestProfileUri::range_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("valid");

    QTest::newRow("pair") << "100-200" << 1 << 4096 << true;
    QTest::newRow("single") << "5" << 1 << 4096 << true;
    QTest::newRow("equal ends") << "7-7" << 1 << 10 << true;
    QTest::newRow("at both limits") << "0-1000" << 0 << 1000 << true;
    QTest::newRow("reversed") << "200-100" << 1 << 4096 << false;
    QTest::newRow("negative") << "-5" << -10 << 10 << false;
    QTest::newRow("open end") << "5-" << 1 << 10 << false;
    QTest::newRow("three parts") << "1-2-3" << 1 << 10 << false;
    QTest::newRow("below min") << "0" << 1 << 10 << false;
    QTest::newRow("above max") << "5-11" << 1 << 10 << false;
    QTest::newRow("empty") << "" << 0 << 10 << false;
    QTest::newRow("not a number") << "a-5" << 0 << 10 << false;
    QTest::newRow("overflow") << "2147483648" << 0 << 2147483647 << false;
    QTest::newRow("hex") << "0x5" << 0 << 10 << false;
    // clang-format on
}

void TestProfileUri::range()
{
    QFETCH(QString, text);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(bool, valid);

    QCOMPARE(isValidRange(text, min, max), valid);
}

void TestProfileUri::queryLookup_data()
{
    // clang-format off
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("plus kept") << "a=1+2" << "a" << "1+2";
    QTest::newRow("encoded plus") << "a=%2B" << "a" << "+";
    QTest::newRow("encoded delimiters") << "a=x%26y%3Dz" << "a" << "x&y=z";
    QTest::newRow("encoded line feed") << "a=x%0A" << "a" << "x\n";
    QTest::newRow("utf-8") << "a=%D0%AF" << "a" << "Я";
    QTest::newRow("first wins") << "a=1&a=2" << "a" << "1";
    QTest::newRow("no value") << "a&b=2" << "a" << "";
    QTest::newRow("absent") << "b=2" << "a" << "";
    QTest::newRow("case-sensitive key") << "A=1" << "a" << "";
    // clang-format on
}

void TestProfileUri::queryLookup()
{
    QFETCH(QString, query);
    QFETCH(QString, key);
    QFETCH(QString, value);

    const QUrl url(QStringLiteral("x://h:1?") + query, QUrl::TolerantMode);
    QCOMPARE(queryValue(QUrlQuery(url), key.toLatin1().constData()), value);
}

ORVIK_TEST_MAIN(TestProfileUri, QCoreApplication)
#include "tst_profileuri.moc"
