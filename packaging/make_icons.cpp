// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon for the desktop's hicolor theme: the SVG and a PNG
// at each size, drawn from the same picture as the windows' icon.
//   make_icons OUTDIR  ->  OUTDIR/scalable/apps/qdv.svg, OUTDIR/NxN/apps/qdv.png
#include "program_icon.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

// The sizes that desktops look up most.
constexpr int kSizes[] = { 16, 22, 24, 32, 48, 64, 128, 256 };

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!writeFile(out + "/scalable/apps/qdv.svg", qdv::programIconSvg()))
        return 1;
    for (int size : kSizes) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        QDir().mkpath(folder);
        if (!qdv::programIconImage(size).save(folder + "/qdv.png"))
            return 1;
    }
    return 0;
}
