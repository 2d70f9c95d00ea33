// The whole file path as the window takes it: the frame reader with Qt's
// readers and libjpeg-turbo behind it.  Neither is built with the
// sanitizers, so what this finds is ours: a crash or hang on the way, or a
// load that breaks the reader's promises (StoreWatch).

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdint>
#include <span>

#include "StoreWatch.h"
#include "decoder/QtPictureDecoder.h"
#include "frames/ByteSource.h"
#include "frames/FrameReader.h"

using namespace stereoaim;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Qt's image plugins are found through the application; its readers'
    // complaints about broken files would only slow the run down.
    static QCoreApplication *application = new QCoreApplication(*argc, *argv);
    (void)application;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const fuzzing::Limits limits = fuzzing::LimitsFor(bytes);
    QtPictureDecoder decoder;
    MemoryByteSource source(bytes);
    FramePixels picture = fuzzing::Watch().Picture();
    const FrameResult result = ReadFrame(source, fuzzing::Watch().Store(), limits.width,
                                         limits.height, &decoder, &picture);
    fuzzing::Watch().Check(result, picture, limits);
    return 0;
}
