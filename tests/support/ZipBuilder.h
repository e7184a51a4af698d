#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Builds zip archives for the tests, including ones no honest packer would make
// (climbing names, absolute names, links, other compression methods).
class ZipBuilder
{
public:
    enum Method
    {
        Store,
        Deflate,
        Bzip2
    };

    ZipBuilder& file(const QByteArray& name, const QByteArray& data, Method method = Deflate,
                     int unixMode = 0);
    ZipBuilder& folder(const QByteArray& name);
    ZipBuilder& link(const QByteArray& name, const QByteArray& target);

    // The archive's bytes; empty (and a test failure message in error) when libzip refused.
    QByteArray build(QString* error = nullptr) const;

    // The archive with the unpacked size of the entry name rewritten in its local and
    // central headers, as a hostile packer would; empty when there is no such entry.
    static QByteArray declaringSize(QByteArray zip, const QByteArray& name, quint32 size);

private:
    struct Entry
    {
        enum Kind
        {
            File,
            Folder,
            Link
        };
        Kind kind = File;
        QByteArray name;
        QByteArray data;
        Method method = Deflate;
        int unixMode = 0;
    };
    QList<Entry> m_entries;
};
