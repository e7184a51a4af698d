#include "common/net/AddressClass.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

// Which addresses count as public for content a page or a format names.
class TestAddressClass : public QObject
{
    Q_OBJECT

private slots:
    void isPublic_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isPublic");
        QTest::newRow("public IPv4") << "93.184.216.34" << true;
        QTest::newRow("loopback") << "127.0.0.1" << false;
        QTest::newRow("loopback elsewhere in 127/8") << "127.45.1.2" << false;
        QTest::newRow("unspecified") << "0.0.0.0" << false;
        QTest::newRow("private 10/8") << "10.1.2.3" << false;
        QTest::newRow("private 172.16/12") << "172.31.255.1" << false;
        QTest::newRow("just outside 172.16/12") << "172.32.0.1" << true;
        QTest::newRow("private 192.168/16") << "192.168.1.20" << false;
        QTest::newRow("link-local") << "169.254.169.254" << false;
        QTest::newRow("shared 100.64/10") << "100.64.0.1" << false;
        QTest::newRow("multicast") << "224.0.0.251" << false;
        QTest::newRow("broadcast") << "255.255.255.255" << false;
        QTest::newRow("public IPv6") << "2606:2800:220:1::1" << true;
        QTest::newRow("IPv6 loopback") << "::1" << false;
        QTest::newRow("IPv6 unspecified") << "::" << false;
        QTest::newRow("IPv6 link-local") << "fe80::1" << false;
        QTest::newRow("IPv6 unique local") << "fd12:3456::1" << false;
        QTest::newRow("IPv6 multicast") << "ff02::1" << false;
        QTest::newRow("IPv4-mapped loopback") << "::ffff:127.0.0.1" << false;
        QTest::newRow("IPv4-mapped private") << "::ffff:192.168.0.1" << false;
        QTest::newRow("IPv4-mapped public") << "::ffff:93.184.216.34" << true;
    }

    void isPublic()
    {
        QFETCH(QString, address);
        QFETCH(bool, isPublic);
        const QByteArray text = address.toLatin1();
        sockaddr_storage storage;
        std::memset(&storage, 0, sizeof storage);
        if (address.contains(QLatin1Char(':'))) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
            v6->sin6_family = AF_INET6;
            QCOMPARE(inet_pton(AF_INET6, text.constData(), &v6->sin6_addr), 1);
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
            v4->sin_family = AF_INET;
            QCOMPARE(inet_pton(AF_INET, text.constData(), &v4->sin_addr), 1);
        }
        QCOMPARE(AddressClass::isPublic(reinterpret_cast<const sockaddr*>(&storage)), isPublic);
    }

    void otherFamiliesAreNotPublic()
    {
        sockaddr unixAddress{};
        unixAddress.sa_family = AF_UNIX;
        QVERIFY(!AddressClass::isPublic(&unixAddress));
        QVERIFY(!AddressClass::isPublic(nullptr));
    }
};

QTEST_GUILESS_MAIN(TestAddressClass)
#include "tst_addressclass.moc"
