// The inspector's texts: header, details, source, text, and the camera rows
// read with libexif from generated photos, with broken EXIF values left out.
#include "library/InspectorModel.h"
#include "platform/PhotoMetadata.h"
#include "support/CaughtLinks.h"
#include "support/TempDir.h"
#include "support/Waiting.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <libexif/exif-data.h>
#include <libheif/heif.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {
using Row = InspectorModel::Row;

// An EXIF block built with libexif, as a camera writes one.
class ExifBuilder {
public:
    // Starts an empty EXIF block in Intel (little-endian) byte order. Every setter below writes
    // its value in that same order, so the saved block reads back as written.
    ExifBuilder() : data_(exif_data_new()) { exif_data_set_byte_order(data_, EXIF_BYTE_ORDER_INTEL); }
    // The builder owns one reference to the block and drops it here.
    ~ExifBuilder() { exif_data_unref(data_); }

    // Adds an ASCII entry to the given IFD. components counts the terminating NUL, and add
    // zero-fills the data, so copying only the value's bytes leaves that NUL in place; "Canon"
    // takes 6 components.
    ExifBuilder& text(ExifIfd ifd, ExifTag tag, const QByteArray& value)
    {
        ExifEntry* entry = add(ifd, tag, EXIF_FORMAT_ASCII, unsigned(value.size() + 1));
        std::memcpy(entry->data, value.constData(), size_t(value.size()));
        return *this;
    }
    // Adds one unsigned rational (numerator and denominator, 8 bytes) to the EXIF IFD. 18/10 reads
    // as 1.8, and a zero denominator stays exactly as written.
    ExifBuilder& rational(ExifTag tag, uint32_t numerator, uint32_t denominator)
    {
        ExifEntry* entry = add(EXIF_IFD_EXIF, tag, EXIF_FORMAT_RATIONAL, 1);
        exif_set_rational(entry->data, EXIF_BYTE_ORDER_INTEL, ExifRational{numerator, denominator});
        return *this;
    }
    // Adds one 2-byte SHORT to the EXIF IFD; the tests use it for the ISO rating.
    ExifBuilder& shortValue(ExifTag tag, uint16_t value)
    {
        ExifEntry* entry = add(EXIF_IFD_EXIF, tag, EXIF_FORMAT_SHORT, 1);
        exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, value);
        return *this;
    }

    // The block as libexif writes it: "Exif\0\0" and the TIFF structure.
    QByteArray block() const
    {
        // exif_data_save_data allocates the output, so the bytes are copied into a QByteArray
        // before std::free releases the buffer.
        unsigned char* raw = nullptr;
        unsigned int length = 0;
        exif_data_save_data(data_, &raw, &length);
        const QByteArray exif(reinterpret_cast<const char*>(raw), int(length));
        std::free(raw);
        return exif;
    }

    // A small HEIC image, encoded with libheif's HEVC encoder, carrying the
    // block as its Exif item; empty when the image cannot be made.
    QByteArray heic(const QString& path) const
    {
        // Each libheif object is held by a unique_ptr with its own release function, so every
        // early return below frees whatever was made so far.
        const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                                  heif_context_free);
        heif_encoder* rawEncoder = nullptr;
        // If no HEVC encoder is available, this returns empty, and the HEIC test then fails on its
        // assertion instead of reading a missing file.
        if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code !=
            heif_error_Ok)
            return {};
        const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder,
                                                                                   heif_encoder_release);
        heif_encoder_set_lossy_quality(encoder.get(), 50);
        heif_image* rawImage = nullptr;
        // A 64 × 48 image of interleaved 8-bit RGB.
        if (heif_image_create(64, 48, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage).code !=
            heif_error_Ok)
            return {};
        const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
        heif_image_add_plane(image.get(), heif_channel_interleaved, 64, 48, 8);
        int stride = 0;
        // Rows may be padded, so each row starts at y * stride rather than y * 192; x runs over
        // the 192 RGB bytes of a row.
        uint8_t* pixels = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64 * 3; ++x)
                pixels[y * stride + x] = uint8_t((x * 3 + y * 5) & 0xff);
        heif_image_handle* rawHandle = nullptr;
        if (heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, &rawHandle).code !=
            heif_error_Ok)
            return {};
        const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
            rawHandle, heif_image_handle_release);
        // block() saves the entries again, and the HEIC's Exif item holds exactly those bytes.
        const QByteArray exif = block();
        // A failure either to attach the block or to write the file gives an empty result. On
        // success, the file is read back so the caller can check its bytes.
        if (heif_context_add_exif_metadata(context.get(), handle.get(), exif.constData(), int(exif.size())).code !=
                heif_error_Ok ||
            heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code != heif_error_Ok)
            return {};
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A small JPEG carrying the block in its APP1 segment.
    QByteArray jpeg() const
    {
        unsigned char* raw = nullptr;
        unsigned int length = 0;
        exif_data_save_data(data_, &raw, &length);
        const QByteArray exif(reinterpret_cast<const char*>(raw), int(length));
        std::free(raw);
        // A plain 32 × 24 image, saved as JPEG into memory by Qt.
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        QByteArray segment("\xff\xe1", 2);
        // The JPEG segment length is big-endian and counts its own two bytes but not the marker: a
        // 100-byte block gives 102, written as 0x00 then 0x66.
        const int size = int(exif.size()) + 2;
        segment.append(char(size >> 8)).append(char(size & 0xff)).append(exif);
        // The segment goes right after the first two bytes, the start-of-image marker, so it comes
        // before Qt's own segments.
        return bytes.left(2) + segment + bytes.mid(2);
    }

private:
    // Creates an entry whose data is the format's size × components in zeroed bytes (a RATIONAL ×
    // 1 takes 8) and adds it to the IFD. Once the IFD holds the entry, the local reference is
    // dropped, and the entry is looked up again by tag so the pointer returned is the IFD's.
    ExifEntry* add(ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned components)
    {
        ExifEntry* entry = exif_entry_new();
        entry->tag = tag;
        entry->format = format;
        entry->components = components;
        entry->size = exif_format_get_size(format) * components;
        entry->data = static_cast<unsigned char*>(std::calloc(1, entry->size));
        exif_content_add_entry(data_->ifd[ifd], entry);
        exif_entry_unref(entry);
        return exif_content_get_entry(data_->ifd[ifd], tag);
    }

    // The block being built, released by the destructor.
    ExifData* data_;
};

// An image record of 4,032 bytes and 12000 × 9000 with no modified time; the tests check these as
// the Dimensions row and the dash under Modified.
FileRecord photo(const QString& path, int64_t id)
{
    FileRecord r;
    r.id = id;
    r.path = path;
    r.name = path.section(QLatin1Char('/'), -1);
    r.ext = QStringLiteral("jpg");
    r.kind = FileKind::Image;
    r.size = 4032;
    r.width = 12000;
    r.height = 9000;
    return r;
}

QString value(const QList<Row>& rows, const QString& label)
{
    for (const Row& row : rows)
        if (row.first == label)
            return row.second;
    return QStringLiteral("<none>");
}

// Waits until cameraRead has been emitted with its second argument true; the late-reading test
// shows that argument is false for a reading a later setFile replaced.
void waitForCamera(InspectorModel& model)
{
    QSignalSpy read(&model, &InspectorModel::cameraRead);
    ASSERT_TRUE(waitUntil([&] {
        for (const QList<QVariant>& call : read)
            if (call.at(1).toBool())
                return true;
        return false;
    }));
}
} // namespace

TEST(InspectorCameraRows, WritesWhatACameraSaysAndLeavesOutNonsense)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        CameraAttributes attributes;
        QList<Row> rows;
    };
    const auto camera = [](const char* make, const char* model) {
        CameraAttributes a;
        if (make)
            a.make = QString::fromUtf8(make);
        if (model)
            a.model = QString::fromUtf8(model);
        return a;
    };
    const auto exposure = [](std::optional<double> focal, std::optional<double> f, std::optional<double> t,
                             std::optional<double> iso) {
        CameraAttributes a;
        a.focalLength = focal;
        a.fNumber = f;
        a.exposureTime = t;
        a.isoSpeed = iso;
        return a;
    };
    // A make already at the start of the model is not repeated; otherwise make and model are
    // joined with a space. Either one alone shows alone, and neither gives no row. Focal length
    // drops its fraction (26.9 → 26 mm), the f-number shows one decimal (1.78 → 1.8), and a time
    // under a second shows as 1/n with n truncated (1/124.99 s → 1/124), a second or more with one
    // decimal. Zero, tiny, NaN, infinite, negative and huge values are left out, whether alone or
    // beside good ones.
    const QList<Case> cases = {
        {camera("Canon", "Canon EOS R5"), {{"Camera", "Canon EOS R5"}}},
        {camera("Apple", "iPhone 15 Pro"), {{"Camera", "Apple iPhone 15 Pro"}}},
        {camera("Fujifilm", nullptr), {{"Camera", "Fujifilm"}}},
        {camera(nullptr, "X100V"), {{"Camera", "X100V"}}},
        {camera(nullptr, nullptr), {}},
        {exposure(26.9, 1.78, 1.0 / 120, 64),
         {{"Exposure", "26 mm \u00b7 \u0192/1.8 \u00b7 1/120 s \u00b7 ISO 64"}}},
        {exposure({}, {}, 0.004, {}), {{"Exposure", "1/250 s"}}},
        {exposure({}, {}, 1 / 124.99, {}), {{"Exposure", "1/124 s"}}},
        {exposure({}, {}, 1.0, {}), {{"Exposure", "1.0 s"}}},
        {exposure({}, {}, 2.0, {}), {{"Exposure", "2.0 s"}}},
        {exposure(0, 0, 0, 0), {}},
        {exposure(1e-30, 1e-30, 1e-30, 1e-30), {}},
        {exposure(nan, nan, nan, nan), {}},
        {exposure(inf, inf, inf, inf), {}},
        {exposure(-5, -2, -0.01, -100), {}},
        {exposure(1e300, 1e300, 1e300, 1e300), {}},
        {exposure(50, nan, 1e-30, 200), {{"Exposure", "50 mm \u00b7 ISO 200"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InspectorModel::cameraRows(c.attributes), c.rows);

    CameraAttributes lens;
    lens.lensModel = QStringLiteral("RF24-105mm F4 L IS USM");
    // A lens model gets its own row.
    EXPECT_EQ(InspectorModel::cameraRows(lens), QList<Row>({{"Lens", "RF24-105mm F4 L IS USM"}}));
}

TEST(PhotoMetadataTest, ReadsTheCameraOfAGeneratedJpeg)
{
    TempDir dir;
    // Make, model, lens and four exposure values are written with ExifBuilder into a JPEG, then
    // read back by PhotoMetadata from the file.
    const QString path = dir.write(QStringLiteral("IMG_0001.jpg"),
                                   ExifBuilder()
                                       .text(EXIF_IFD_0, EXIF_TAG_MAKE, "Canon")
                                       .text(EXIF_IFD_0, EXIF_TAG_MODEL, "Canon EOS R5")
                                       .text(EXIF_IFD_EXIF, EXIF_TAG_LENS_MODEL, "RF50mm F1.8 STM")
                                       .rational(EXIF_TAG_FOCAL_LENGTH, 50, 1)
                                       .rational(EXIF_TAG_FNUMBER, 18, 10)
                                       .rational(EXIF_TAG_EXPOSURE_TIME, 1, 250)
                                       .shortValue(EXIF_TAG_ISO_SPEED_RATINGS, 100)
                                       .jpeg());
    const CameraAttributes read = PhotoMetadata::read(path);
    EXPECT_EQ(read.make, std::optional<QString>(QStringLiteral("Canon")));
    EXPECT_EQ(read.model, std::optional<QString>(QStringLiteral("Canon EOS R5")));
    EXPECT_EQ(InspectorModel::cameraRows(read),
              QList<Row>({{"Camera", "Canon EOS R5"},
                          {"Lens", "RF50mm F1.8 STM"},
                          {"Exposure", "50 mm \u00b7 \u0192/1.8 \u00b7 1/250 s \u00b7 ISO 100"}}));

    // Rationals over zero, and zeros, come out absent rather than as 1/0 s or ƒ/inf.
    const QString broken =
        dir.write(QStringLiteral("broken.jpg"), ExifBuilder()
                                                    .rational(EXIF_TAG_FOCAL_LENGTH, 0, 1)
                                                    .rational(EXIF_TAG_FNUMBER, 18, 0)
                                                    .rational(EXIF_TAG_EXPOSURE_TIME, 0, 1)
                                                    .shortValue(EXIF_TAG_ISO_SPEED_RATINGS, 0)
                                                    .jpeg());
    // Every bad value here, including the 18/0 f-number and the ISO of 0, is dropped, so no row
    // remains.
    EXPECT_TRUE(InspectorModel::cameraRows(PhotoMetadata::read(broken)).isEmpty());

    // An empty file, an APP1 header whose length covers only itself, and 5,000 bytes of 'x' all
    // read as default attributes, and so does a file that does not exist.
    for (const QByteArray& junk :
         {QByteArray(), QByteArray("\xff\xd8\xff\xe1\x00\x02", 6), QByteArray(5000, 'x')})
        EXPECT_EQ(PhotoMetadata::read(dir.write(QStringLiteral("junk.jpg"), junk)), CameraAttributes{});
    EXPECT_EQ(PhotoMetadata::read(dir.file(QStringLiteral("missing.jpg"))), CameraAttributes{});
}

TEST(PhotoMetadataTest, ReadsTheCameraOfAGeneratedHeic)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("IMG_0002.HEIC"));
    // 686/100 is 6.86 mm and shows as 6 mm; 178/100 shows as ƒ/1.8.
    const QByteArray written = ExifBuilder()
                                   .text(EXIF_IFD_0, EXIF_TAG_MAKE, "Apple")
                                   .text(EXIF_IFD_0, EXIF_TAG_MODEL, "iPhone 15 Pro")
                                   .text(EXIF_IFD_EXIF, EXIF_TAG_LENS_MODEL, "iPhone 15 Pro back camera 6.86mm f/1.78")
                                   .rational(EXIF_TAG_FOCAL_LENGTH, 686, 100)
                                   .rational(EXIF_TAG_FNUMBER, 178, 100)
                                   .rational(EXIF_TAG_EXPOSURE_TIME, 1, 120)
                                   .shortValue(EXIF_TAG_ISO_SPEED_RATINGS, 64)
                                   .heic(path);
    // heic() returns empty on any libheif error, so this stops the test with a message rather than
    // reading nothing.
    ASSERT_FALSE(written.isEmpty()) << "libheif could not encode a HEIC image here";
    // The written bytes must be a HEIF file that libheif reports as supported, so what
    // PhotoMetadata reads is a real HEIC.
    ASSERT_EQ(heif_check_filetype(reinterpret_cast<const uint8_t*>(written.constData()), int(written.size())),
              heif_filetype_yes_supported);
    const CameraAttributes read = PhotoMetadata::read(path);
    EXPECT_EQ(read.make, std::optional<QString>(QStringLiteral("Apple")));
    EXPECT_EQ(InspectorModel::cameraRows(read),
              QList<Row>({{"Camera", "Apple iPhone 15 Pro"},
                          {"Lens", "iPhone 15 Pro back camera 6.86mm f/1.78"},
                          {"Exposure", "6 mm \u00b7 \u0192/1.8 \u00b7 1/120 s \u00b7 ISO 64"}}));

    // A HEIC image with an empty Exif item, and one cut short, read as nothing.
    const QString plain = dir.file(QStringLiteral("plain.heic"));
    // A builder with no entries, so the Exif item holds only an empty block.
    ASSERT_FALSE(ExifBuilder().heic(plain).isEmpty());
    EXPECT_TRUE(InspectorModel::cameraRows(PhotoMetadata::read(plain)).isEmpty());
    // The first third of the valid file reads as default attributes.
    EXPECT_EQ(PhotoMetadata::read(dir.write(QStringLiteral("cut.heic"), written.left(written.size() / 3))),
              CameraAttributes{});
}

TEST(InspectorModelTest, ShowsAPhotoWithItsCamera)
{
    TempDir dir;
    const QString path =
        dir.write(QStringLiteral("photo.jpg"), ExifBuilder()
                                                   .text(EXIF_IFD_0, EXIF_TAG_MAKE, "Apple")
                                                   .text(EXIF_IFD_0, EXIF_TAG_MODEL, "iPhone 15 Pro")
                                                   .rational(EXIF_TAG_EXPOSURE_TIME, 1, 120)
                                                   .jpeg());
    InspectorModel model;
    EXPECT_FALSE(model.hasFile());
    model.setFile(photo(path, 1));
    // Camera rows are read after setFile returns, so the test waits for a reading marked latest
    // before checking them.
    waitForCamera(model);
    EXPECT_EQ(model.camera(), QList<Row>({{"Camera", "Apple iPhone 15 Pro"}, {"Exposure", "1/120 s"}}));
    EXPECT_EQ(model.kindLine(), QStringLiteral("Image \u00b7 JPG"));
    EXPECT_EQ(value(model.details(), QStringLiteral("Dimensions")), QStringLiteral("12000 \u00d7 9000"));
    // photo() sets no modified time, and the row shows a dash.
    EXPECT_EQ(value(model.details(), QStringLiteral("Modified")), QStringLiteral("\u2014"));
    // Where is the folder that holds the file.
    EXPECT_EQ(value(model.details(), QStringLiteral("Where")), dir.path());
    EXPECT_TRUE(model.textTitle().isEmpty());
}

TEST(InspectorModelTest, ShowsAPdfWithItsTextAndADownloadWithItsSource)
{
    InspectorModel model;
    FileRecord pdf;
    pdf.id = 7;
    pdf.path = QDir::homePath() + QStringLiteral("/Documents/Lease.pdf");
    pdf.name = QStringLiteral("Lease.pdf");
    pdf.ext = QStringLiteral("pdf");
    pdf.kind = FileKind::Document;
    pdf.size = 4000;
    pdf.pages = 1204;
    pdf.width = 600; // a width alone gives no dimensions
    pdf.duration = 187;
    pdf.modified = QDateTime(QDate(2025, 6, 1), QTime(12, 0));
    pdf.textExcerpt = QStringLiteral("The lease ends on 31 May.");
    pdf.sourceID = QStringLiteral("web:example.org");
    pdf.sourceURL = QStringLiteral("https://example.org/files/Lease.pdf");
    QSignalSpy camera(&model, &InspectorModel::cameraChanged);
    model.setFile(pdf);
    EXPECT_EQ(model.kindLine(), QStringLiteral("Document \u00b7 PDF"));
    EXPECT_EQ(model.textTitle(), QStringLiteral("Text"));
    EXPECT_EQ(model.text(), QStringLiteral("The lease ends on 31 May."));
    EXPECT_EQ(model.sourceTitle(), QStringLiteral("example.org"));
    EXPECT_EQ(model.sourceLinkText(), QStringLiteral("example.org"));
    const QList<Row> details = model.details();
    QStringList labels;
    for (const Row& row : details)
        labels.append(row.first);
    // The rows keep this order. Dimensions is absent because only the width is set.
    EXPECT_EQ(labels, QStringList({"Size", "Duration", "Pages", "Modified", "Created", "Where"}));
    // 1204 pages gets a thousands separator, 187 s shows as 3:07, 4000 bytes as 4 KB, and the home
    // folder as ~.
    EXPECT_EQ(value(details, QStringLiteral("Pages")), QStringLiteral("1,204"));
    EXPECT_EQ(value(details, QStringLiteral("Duration")), QStringLiteral("3:07"));
    EXPECT_EQ(value(details, QStringLiteral("Size")), QStringLiteral("4 KB"));
    EXPECT_EQ(value(details, QStringLiteral("Where")), QStringLiteral("~/Documents"));
    EXPECT_EQ(value(details, QStringLiteral("Modified")), InspectorModel::dateText(*pdf.modified));
    EXPECT_TRUE(model.camera().isEmpty());

    // The same record as an image with no extension, a Gmail source and a URL that does not parse.
    FileRecord screenshot = pdf;
    screenshot.id = 8;
    screenshot.kind = FileKind::Image;
    screenshot.ext.clear();
    screenshot.sourceID = QStringLiteral("gmail");
    screenshot.sourceURL = QStringLiteral("not a url at all::");
    model.setFile(screenshot);
    // With no extension, the kind line is the kind alone, and an image's text section is titled
    // "Text in image".
    EXPECT_EQ(model.kindLine(), QStringLiteral("Image"));
    EXPECT_EQ(model.textTitle(), QStringLiteral("Text in image"));
    EXPECT_EQ(model.sourceTitle(), QStringLiteral("Gmail"));
    EXPECT_TRUE(model.sourceLinkText().isEmpty());
    // A source id the model does not know is shown as it stands.
    EXPECT_EQ(InspectorModel::titleOfSource(QStringLiteral("something-else")),
              QStringLiteral("something-else"));
}

TEST(InspectorModelTest, OpensOnlyAWebPageAsTheSourceLink)
{
    // Where-froms are written by whatever made the file: a library may hold
    // any address. Nothing reaches the desktop for real.
    CaughtLinks opened({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                        QStringLiteral("smb"), QStringLiteral("javascript"), QStringLiteral("ftp")});
    struct Case {
        const char* url;
        const char* linkText; // empty: no link shown, nothing opened
    };
    // Only http and https with a host give link text, which is the host. Other schemes and an
    // https URL without a host give none.
    const Case cases[] = {
        {"https://example.org/files/Lease.pdf", "example.org"},
        {"http://downloads.example.net/a.zip", "downloads.example.net"},
        {"file:///etc/passwd", ""},
        {"smb://github.com/share/tool.zip", ""},
        {"javascript:alert(document.cookie)", ""},
        {"ftp://github.com/x", ""},
        {"https:///no-host", ""},
    };
    InspectorModel model;
    FileRecord file;
    file.path = QDir::homePath() + QStringLiteral("/Downloads/tool.zip");
    file.name = QStringLiteral("tool.zip");
    file.kind = FileKind::Archive;
    file.sourceID = QStringLiteral("github");
    for (const Case& c : cases) {
        // Each case gets a new id, so each setFile sees a different file.
        ++file.id;
        file.sourceURL = QString::fromUtf8(c.url);
        model.setFile(file);
        // Cleared after setFile, so only what openSourceLink opens is counted.
        opened.urls.clear();
        // An empty linkText starts with its NUL, so that case is not a web link.
        const bool web = *c.linkText != 0;
        EXPECT_EQ(model.sourceLinkText(), QString::fromUtf8(c.linkText)) << c.url;
        EXPECT_EQ(model.sourceLink().isEmpty(), !web) << c.url;
        EXPECT_EQ(model.openSourceLink(), web) << c.url;
        EXPECT_EQ(opened.urls, web ? QList<QUrl>{QUrl(QString::fromUtf8(c.url))} : QList<QUrl>{}) << c.url;
    }
    // With no source URL at all, nothing opens.
    file.sourceURL.reset();
    model.setFile(file);
    EXPECT_FALSE(model.openSourceLink());
    EXPECT_TRUE(opened.urls.isEmpty());
}

TEST(InspectorModelTest, ALateReadingNeverLandsOnAnotherFile)
{
    // The first photo's reading is slow; the second photo is shown before it ends.
    QSemaphore release;
    // A reader that names each file after the last part of its path and blocks on slow.jpg until
    // the semaphore is released.
    InspectorModel model([&](const QString& path) {
        CameraAttributes a;
        a.model = path.section(QLatin1Char('/'), -1);
        if (path.endsWith(QStringLiteral("slow.jpg")))
            release.acquire();
        return a;
    });
    QList<bool> published;
    // Records the second argument of every cameraRead, which is true for a reading that is still
    // current.
    QObject::connect(&model, &InspectorModel::cameraRead, &model,
                     [&](quint64, bool latest) { published.append(latest); });
    model.setFile(photo(QStringLiteral("/p/fast.jpg"), 1));
    ASSERT_TRUE(waitUntil([&] { return published.size() == 1; }));
    model.setFile(photo(QStringLiteral("/p/slow.jpg"), 2));
    // The first file's rows stay until the new reading lands.
    EXPECT_EQ(model.camera(), QList<Row>({{"Camera", "fast.jpg"}}));
    model.setFile(photo(QStringLiteral("/p/third.jpg"), 3));
    // Lets the slow reading finish only after third.jpg has replaced it.
    release.release();
    ASSERT_TRUE(waitUntil([&] { return published.size() == 3; }));
    // Three readings: fast.jpg current, slow.jpg already replaced so marked false and not shown,
    // third.jpg current.
    EXPECT_EQ(published, QList<bool>({true, false, true}));
    EXPECT_EQ(model.camera(), QList<Row>({{"Camera", "third.jpg"}}));

    // The same file indexed again does not read again; a document clears the rows at once.
    FileRecord again = photo(QStringLiteral("/p/third.jpg"), 3);
    // Same id and path with another size; the test expects no new reading.
    again.size = 99;
    model.setFile(again);
    EXPECT_EQ(published.size(), 3);
    FileRecord document = photo(QStringLiteral("/p/notes.txt"), 4);
    document.kind = FileKind::Document;
    // A document has no camera rows, and they are empty as soon as setFile returns, with no
    // reading to wait for.
    model.setFile(document);
    EXPECT_TRUE(model.camera().isEmpty());
}
