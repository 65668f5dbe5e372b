#include "profiles/profileuri.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QUrlQuery>

namespace {

const QString kId = QStringLiteral("4f2a8c1e-9b7d-4e3a-a1c5-6d8e0f2b3a79");
const QString kKey = QStringLiteral("T6Kjg4wccAPAOW4_9cYuSpjpgagEyV4EFAq9fj7R_O4");

// Puts the test id and key in place of "{ID}" and "{KEY}" (QString::arg would also take the
// percent escapes of the URIs for place markers).
QString withIds(QString text)
{
    return text.replace(QLatin1String("{ID}"), kId)
        .replace(QLatin1String("{UID}"), kId.toUpper())
        .replace(QLatin1String("{KEY}"), kKey);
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
    void errorContract();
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
    QTest::addColumn<QString>("expected"); // the fields that differ from a default profile, but the URI
    QTest::addColumn<QString>("label");

    QTest::newRow("vless tcp reality") << "  \tvless://{ID}@203.0.113.7:8443?type=tcp&security=reality&sni=www.example.com&pbk={KEY}&sid=0a1b&flow=xtls-rprx-vision#Frankfurt%20%231\r\n" << "kind=3|name=Frankfurt #1|host=203.0.113.7|credential={ID}|sni=www.example.com|publicKey={KEY}|shortId=0a1b|fingerprint=chrome|security=reality|flow=xtls-rprx-vision|port=8443" << "VLESS · TCP · REALITY";
    QTest::newRow("vless tcp tls fragment") << "vless://{ID}@vpn.example.net:443?security=tls&sni=cdn.example.net&fp=firefox&encryption=none&fragment=100-200,10-20,tlshello,5&allowInsecure=true&insecure=0" << "kind=3|name=vpn.example.net|host=vpn.example.net|credential={ID}|sni=cdn.example.net|fingerprint=firefox|security=tls|fragmentLengths=100-200|fragmentDelays=10-20|fragmentPackets=tlshello|fragmentMaxSplit=5|port=443" << "VLESS · TCP · TLS";
    QTest::newRow("raw is tcp, no fp kept empty") << "vless://{ID}@h:443?security=tls&sni=s&type=raw" << "kind=3|name=h|host=h|credential={ID}|sni=s|security=tls|port=443" << "VLESS · TCP · TLS";
    QTest::newRow("braced id") << "vless://{{ID}}@h:443?security=tls&sni=s" << "kind=3|name=h|host=h|credential={{ID}}|sni=s|security=tls|port=443" << "VLESS · TCP · TLS";
    QTest::newRow("reality 16-digit sid") << "vless://{ID}@h:443?security=reality&sni=s&pbk={KEY}&sid=0123456789ABCDEF" << "kind=3|name=h|host=h|credential={ID}|sni=s|publicKey={KEY}|shortId=0123456789ABCDEF|fingerprint=chrome|security=reality|port=443" << "VLESS · TCP · REALITY";
    QTest::newRow("vless grpc reality") << "vless://{ID}@[2001:db8::1]:443?type=grpc&security=reality&sni=s&pbk={KEY}&fp=safari&serviceName=svc%2Fa&authority=auth.example&mode=multi&alpn=h2,http/1.1#%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0" << "kind=1|name=Москва|host=2001:db8::1|credential={ID}|sni=s|publicKey={KEY}|serviceName=svc/a|authority=auth.example|grpcMultiMode=1|fingerprint=safari|security=reality|port=443" << "VLESS · gRPC · REALITY";
    QTest::newRow("vless grpc tls, no mode") << "vless://{ID}@h:443?security=tls&sni=s&type=grpc&serviceName=g" << "kind=1|name=h|host=h|credential={ID}|sni=s|serviceName=g|security=tls|port=443" << "VLESS · gRPC · TLS";
    QTest::newRow("vless ws defaults") << "vless://{ID}@h.example:2053?type=ws&security=tls&sni=front.example" << "kind=2|name=h.example|host=h.example|credential={ID}|sni=front.example|path=/|hostHeader=front.example|security=tls|xhttpMode=auto|port=2053" << "VLESS · WebSocket · TLS";
    QTest::newRow("ws host header, packet-up") << "vless://{ID}@h:443?security=tls&sni=s&type=ws&host=a.example&path=/p&mode=packet-up" << "kind=2|name=h|host=h|credential={ID}|sni=s|path=/p|hostHeader=a.example|security=tls|xhttpMode=packet-up|port=443" << "VLESS · WebSocket · TLS";
    QTest::newRow("vless xhttp reality, upper-case id") << "vless://{UID}@h.example:443?type=xhttp&security=reality&sni=s&pbk={KEY}&sid=&host=cdn.example&path=%2Fx%3Fed%3D2048&mode=stream-one#x" << "kind=4|name=x|host=h.example|credential={UID}|sni=s|publicKey={KEY}|path=/x?ed=2048|hostHeader=cdn.example|fingerprint=chrome|security=reality|xhttpMode=stream-one|port=443" << "VLESS · XHTTP · REALITY";
    QTest::newRow("vless xhttp tls") << "vless://{ID}@h:443?security=tls&sni=s&type=xhttp" << "kind=4|name=h|host=h|credential={ID}|sni=s|path=/|hostHeader=s|security=tls|xhttpMode=auto|port=443" << "VLESS · XHTTP · TLS";
    QTest::newRow("trojan tcp") << "trojan://p%40ss%3Aw0rd@t.example:443?security=tls&sni=t.example&type=raw&fragment=1,0,tlshello#T" << "kind=5|name=T|host=t.example|credential=p@ss:w0rd|sni=t.example|security=tls|fragmentLengths=1|fragmentDelays=0|fragmentPackets=tlshello|port=443" << "Trojan · TCP · TLS";
    QTest::newRow("trojan grpc") << "trojan://secret@t.example:8443?security=tls&sni=s&type=grpc&serviceName=tun&mode=gun&fp=chrome" << "kind=6|name=t.example|host=t.example|credential=secret|sni=s|serviceName=tun|fingerprint=chrome|security=tls|port=8443" << "Trojan · gRPC · TLS";
    QTest::newRow("hysteria2 user and password") << "hysteria2://user:pa%20ss@hy.example:36712?obfs=salamander&obfs-password=o%2Bp&security=whatever&type=kcp#Hy" << "kind=0|name=Hy|host=hy.example|credential=user:pa ss|obfsPassword=o+p|sni=hy.example|security=whatever|port=36712" << "Hysteria2";
    QTest::newRow("hy2 upper-case scheme") << "HY2://k3y@hy.example:443?sni=other.example&fp=edge" << "kind=0|name=hy.example|host=hy.example|credential=k3y|sni=other.example|fingerprint=edge|port=443" << "Hysteria2";
    QTest::newRow("hy2 password only") << "hy2://:pw@h:443" << "kind=0|name=h|host=h|credential=:pw|sni=h|port=443" << "Hysteria2";
    QTest::newRow("plus kept in credential") << "hy2://a+b@h:443" << "kind=0|name=h|host=h|credential=a+b|sni=h|port=443" << "Hysteria2";
    QTest::newRow("host fully decoded") << "hy2://k@h%2Dx.example:443" << "kind=0|name=h-x.example|host=h-x.example|credential=k|sni=h-x.example|port=443" << "Hysteria2";
    // clang-format on
}

void TestProfileUri::accepted()
{
    QFETCH(QString, uri);
    QFETCH(QString, expected);
    QFETCH(QString, label);

    ServerProfile out;
    QString error;
    QVERIFY2(parseProfileUri(withIds(uri), out, &error), qPrintable(error));
    QCOMPARE(out.uri, withIds(uri).trimmed());
    const QStringList defaults = fields(ServerProfile());
    QStringList set;
    for (const QString& field : fields(out)) {
        if (field.startsWith(QLatin1String("kind=")) ||
            (!defaults.contains(field) && !field.startsWith(QLatin1String("uri="))))
            set.append(field);
    }
    QCOMPARE(set, withIds(expected).split(u'|'));
    QCOMPARE(protocolLabel(out), label);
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
    QVERIFY(parseProfileUri(tls(), out));
    out.kind = static_cast<ProfileKind>(7);
    QCOMPARE(protocolLabel(out), QString());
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
