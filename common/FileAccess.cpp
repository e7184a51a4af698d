#include "common/FileAccess.h"

#include <QFile>

#include <sys/stat.h>

namespace FileAccess {

bool isReadOnly(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool isReadOnly(const QString& path)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    return ::stat(name.constData(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace FileAccess
