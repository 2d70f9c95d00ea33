/*
 * Turns a load's result into a Russian phrase for the user. FaultText() chooses the sentence by
 * the fault, then adds what belongs to it: the system's reason from the error number, the format's
 * name, or the detail that names the exact cause. The switches over enums list all their values
 * and have no default, so a compiler can warn when a new one lacks its text; the returns after
 * them serve values outside the enum.
 */
#include "FaultText.h"

#include <cerrno>

namespace stereoaim {

namespace {

// Takes an errno value, not a FrameFault. Error numbers without a phrase of their own keep the
// number in the text, so 24 gives "системная ошибка 24".
std::string SystemReason(int error)
{
    switch (error) {
    case ENOENT:
        return "файл не найден";
    case EACCES:
    case EPERM:
        return "нет прав на чтение файла";
    case EISDIR:
        return "это папка, а не файл";
    case EIO:
        return "ошибка ввода-вывода";
    default:
        return "системная ошибка " + std::to_string(error);
    }
}

// Returns null for Unknown instead of a general word, because the callers put different words, in
// different grammatical forms, in its place.
const char *FormatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Png:
        return "PNG";
    case PictureFormat::Jpeg:
        return "JPEG";
    case PictureFormat::Gif:
        return "GIF";
    case PictureFormat::Tiff:
        return "TIFF";
    case PictureFormat::Pnm:
        return "PNM";
    case PictureFormat::Webp:
        return "WebP";
    case PictureFormat::Bmp:
        return "BMP";
    case PictureFormat::Unknown:
        break;
    }
    return nullptr;
}

// The general reason, then what exactly, when the detail says.
std::string WithDetail(const char *reason, FaultDetail detail)
{
    const char *exactly = DetailText(detail);
    // DetailText() gives an empty string, not null, when it has nothing to add, so the first
    // character decides. Malformed with NoPalette gives "файл повреждён: нет палитры"; with None
    // it stays "файл повреждён", without a dangling colon.
    return *exactly == '\0' ? std::string(reason) : std::string(reason) + ": " + exactly;
}

} // namespace

// Tells the caller what to keep quiet about; FaultText() itself still returns a phrase for both of
// these faults.
bool IsSilent(FrameFault fault) noexcept
{
    return fault == FrameFault::TooWide || fault == FrameFault::TooHigh;
}

// The returned strings are literals, so the pointer stays valid and nobody frees it. Each phrase
// has to read well after a colon, since WithDetail() joins it to the general reason.
const char *DetailText(FaultDetail detail) noexcept
{
    switch (detail) {
    case FaultDetail::None:
        return "";
    case FaultDetail::HeaderWithoutDepth:
        return "заголовок не говорит, сколько бит на пиксель и каково сжатие";
    case FaultDetail::BitsPerPixel:
        return "такое число бит на пиксель не читается";
    case FaultDetail::Compression:
        return "такое сжатие не читается";
    case FaultDetail::DataShort:
        return "данных меньше, чем обещает заголовок";
    case FaultDetail::FileSizeShort:
        return "файл короче, чем записано в его заголовке";
    case FaultDetail::PngEndMissing:
        return "нет завершающего блока PNG";
    case FaultDetail::JpegEndMissing:
        return "нет метки конца JPEG";
    case FaultDetail::GifEndMissing:
        return "нет завершающего байта GIF";
    case FaultDetail::UnknownHeaderSize:
        return "неизвестный размер заголовка";
    case FaultDetail::PlanesNotOne:
        return "число плоскостей не равно 1";
    case FaultDetail::TopDownRuns:
        return "сжатая картинка записана сверху вниз";
    case FaultDetail::AbsurdDensity:
        return "нелепая плотность пикселей";
    case FaultDetail::BadColourMasks:
        return "неверные маски цветов";
    case FaultDetail::PixelsInsideHeader:
        return "данные пикселей начинаются внутри заголовка";
    case FaultDetail::PaletteTooLarge:
        return "палитра больше, чем позволяет глубина цвета";
    case FaultDetail::PaletteOverlapsPixels:
        return "палитра заходит на данные пикселей";
    case FaultDetail::NoPalette:
        return "нет палитры";
    case FaultDetail::IndexBeyondPalette:
        return "номер цвета вне палитры";
    case FaultDetail::RunsSkipPixels:
        return "сжатые строки оставляют пиксели неопределёнными";
    case FaultDetail::RunsOverrun:
        return "сжатые данные выходят за пределы картинки";
    case FaultDetail::JpegStructure:
        return "нарушена структура файла JPEG";
    case FaultDetail::GifStructure:
        return "нарушена структура файла GIF";
    }
    return "";
}

// Which other fields of the result matter depends on the fault: error for OpenError and ReadError,
// format for OtherFormat and Damaged, detail for UnsupportedBitmap, CutOff and Malformed. The
// remaining faults have a fixed text, so a detail set with one of them would not be shown.
std::string FaultText(const FrameResult &result)
{
    switch (result.fault) {
    case FrameFault::None:
        return {};
    case FrameFault::TooWide:
        return "кадр шире допустимого";
    case FrameFault::TooHigh:
        return "кадр выше допустимого";
    case FrameFault::NonPositiveWidth:
        return "ширина кадра в заголовке не больше нуля (файл обрезан или повреждён)";
    case FrameFault::NonPositiveHeight:
        return "высота кадра в заголовке не больше нуля (файл обрезан или строки идут "
               "сверху вниз)";
    case FrameFault::OtherFormat: {
        // A PNG gives "это файл PNG, а не 24-битный BMP"; without a name the sentence says
        // "другого формата" instead.
        const char *name = FormatName(result.format);
        return std::string("это файл ") + (name ? name : "другого формата") +
               ", а не 24-битный BMP";
    }
    case FrameFault::UnsupportedBitmap:
        return WithDetail("такой BMP не поддерживается", result.detail);
    case FrameFault::OpenError:
        return "не удалось открыть файл: " + SystemReason(result.error);
    case FrameFault::ReadError:
        return "ошибка чтения файла: " + SystemReason(result.error);
    case FrameFault::CutOff:
        return WithDetail("файл обрезан", result.detail);
    case FrameFault::Malformed:
        return WithDetail("файл повреждён", result.detail);
    case FrameFault::Undecodable:
        return "не удалось прочитать изображение: формат не распознан или файл повреждён";
    case FrameFault::Damaged: {
        const char *name = FormatName(result.format);
        // The fallback is in the genitive to fit after "данные": "данные JPEG повреждены", or
        // "данные изображения повреждены" without a name.
        return std::string("данные ") + (name ? name : "изображения") + " повреждены";
    }
    case FrameFault::FileTooLarge:
        return "файл слишком велик";
    }
    return "неизвестная ошибка";
}

} // namespace stereoaim
