#include "tests/support/ZipBuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <zip.h>

#include <sys/stat.h>

ZipBuilder& ZipBuilder::file(const QByteArray& name, const QByteArray& data, Method method,
                             int unixMode)
{
    m_entries.append({Entry::File, name, data, method, unixMode});
    return *this;
}

ZipBuilder& ZipBuilder::folder(const QByteArray& name)
{
    m_entries.append({Entry::Folder, name, {}, Store, 0});
    return *this;
}

ZipBuilder& ZipBuilder::link(const QByteArray& name, const QByteArray& target)
{
    m_entries.append({Entry::Link, name, target, Store, 0});
    return *this;
}

QByteArray ZipBuilder::build(QString* error) const
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("built.zip"));
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        if (za)
            zip_discard(za);
        return QByteArray();
    };
    if (!za)
        return fail(QStringLiteral("zip_open failed: %1").arg(code));
    for (const Entry& e : m_entries) {
        zip_int64_t index = -1;
        if (e.kind == Entry::Folder) {
            index = zip_dir_add(za, e.name.constData(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* source = zip_source_buffer(za, e.data.constData(),
                                                     static_cast<zip_uint64_t>(e.data.size()), 0);
            index = source ? zip_file_add(za, e.name.constData(), source, ZIP_FL_ENC_RAW) : -1;
            if (index < 0 && source)
                zip_source_free(source);
        }
        if (index < 0)
            return fail(QString::fromUtf8(zip_strerror(za)));
        const auto i = static_cast<zip_uint64_t>(index);
        if (e.kind == Entry::File) {
            const zip_int32_t method = e.method == Store   ? ZIP_CM_STORE
                                       : e.method == Bzip2 ? ZIP_CM_BZIP2
                                                           : ZIP_CM_DEFLATE;
            if (zip_set_file_compression(za, i, method, 0) != 0)
                return fail(QString::fromUtf8(zip_strerror(za)));
        }
        const zip_uint32_t mode = e.kind == Entry::Link     ? (S_IFLNK | 0777)
                                  : e.kind == Entry::Folder ? (S_IFDIR | 0755)
                                  : e.unixMode              ? (S_IFREG | e.unixMode)
                                                            : 0;
        // Without a mode the entry looks like one from a Windows packer (archive bit only).
        const int set = mode
                            ? zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, mode << 16)
                            : zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_DOS, 0x20);
        if (set != 0)
            return fail(QString::fromUtf8(zip_strerror(za)));
    }
    if (zip_close(za) != 0)
        return fail(QString::fromUtf8(zip_strerror(za)));
    za = nullptr;
    QFile built(path);
    if (!built.open(QIODevice::ReadOnly))
        return fail(built.errorString());
    return built.readAll();
}

QByteArray ZipBuilder::declaringSize(QByteArray zip, const QByteArray& name, quint32 size)
{
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(zip.constData() + at); };
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0 && at + 46 <= zip.size();
         at = zip.indexOf("PK\x01\x02", at + 4)) {
        if (zip.mid(at + 46, u16(at + 28)) != name)
            continue;
        const qsizetype local = u32(at + 42);
        if (local + 30 > zip.size() || !zip.mid(local).startsWith("PK\x03\x04"))
            return {};
        qToLittleEndian(size, zip.data() + at + 24);
        qToLittleEndian(size, zip.data() + local + 22);
        return zip;
    }
    return {};
}
