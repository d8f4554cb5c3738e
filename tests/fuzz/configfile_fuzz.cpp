// libFuzzer target: any bytes as the settings file must survive load, write and load again
// with the same settings.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "configroundtrip.h"

// With SUMWISE_FUZZ_SEEDS naming a folder, the hostile seed files are put there first, so
// that a run given that folder as its corpus starts from them.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    const QString folder = qEnvironmentVariable("SUMWISE_FUZZ_SEEDS");
    if (folder.isEmpty()) {
        return 0;
    }
    const QList<configroundtrip::SeedFile> seeds = configroundtrip::HostileSeedFiles();
    for (qsizetype i = 0; i < seeds.size(); ++i) {
        QFile file(QDir(folder).filePath(QStringLiteral("seed-%1").arg(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(seeds[i].content) < 0) {
            std::fprintf(stderr, "cannot write the seed %s\n", qPrintable(file.fileName()));
            std::exit(1);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString fault = configroundtrip::RoundTripFault(file);
    if (!fault.isEmpty()) {
        std::fprintf(stderr, "load, write, load failed: %s\n", qPrintable(fault));
        std::abort();
    }
    return 0;
}
