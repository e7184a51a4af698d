#include "tests/support/ProgramFolder.h"

#include "tests/support/TestFiles.h"
#include "updater/TPackageSignature.h"

#include <QDir>
#include <QFile>

namespace ProgramFolder {

QByteArray standInHost(const QByteArray& tag)
{
    return "#!/bin/sh\necho \"" + tag + " $#\" >> \"$(dirname \"$0\")/host-started.txt\"\n";
}

bool create(const QString& folder, const QByteArray& publicKey)
{
    return QDir().mkpath(folder) &&
           (publicKey.isEmpty() ||
            TestFiles::write(folder + "publisher.pub",
                             TPackageSignature::FormatKeyFile(publicKey, "test publisher")));
}

bool addUpdater(const QString& folder, const QByteArray& hostTag)
{
    return QFile::copy(FERROVANE_DIST_DIR "/Novalit", folder + "Novalit") &&
           TestFiles::write(folder + "Ferrovane", standInHost(hostTag), true);
}

} // namespace ProgramFolder
