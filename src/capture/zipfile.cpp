#include "capture/zipfile.h"

#include "storage/filewrite.h"

#include <cstdlib>
#include <cstring>
#include <zip.h>

namespace tess {

QString zipErrorText(zip_error_t *error)
{
    const QString original = QString::fromUtf8(zip_error_strerror(error));
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        return writeErrorText(zip_error_code_system(error)) + QStringLiteral("（%1）").arg(original);
    const char *what = nullptr;
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_MEMORY:
        what = "内存不足";
        break;
    case ZIP_ER_NOENT:
        what = "文件不存在";
        break;
    case ZIP_ER_OPEN:
        what = "无法打开文件";
        break;
    case ZIP_ER_READ:
        what = "读取出错";
        break;
    case ZIP_ER_WRITE:
        what = "写入出错";
        break;
    case ZIP_ER_NOZIP:
        what = "不是 ZIP 文件";
        break;
    case ZIP_ER_INCONS:
        what = "ZIP 文件已损坏";
        break;
    default:
        what = "压缩文件出错";
        break;
    }
    return QStringLiteral("%1（%2）").arg(QString::fromUtf8(what), original);
}

QString zipErrorText(zip_t *archive) { return zipErrorText(zip_get_error(archive)); }

MemoryZip::MemoryZip(const QByteArray &initial)
{
    zip_error_t error;
    zip_error_init(&error);
    // The source copies nothing until written: `initial` stays ours until the constructor ends,
    // so it is copied into memory the source owns.
    void *data = nullptr;
    if (!initial.isEmpty()) {
        data = std::malloc(size_t(initial.size()));
        if (!data) {
            m_error = QStringLiteral("内存不足");
            return;
        }
        std::memcpy(data, initial.constData(), size_t(initial.size()));
    }
    m_source = zip_source_buffer_create(data, zip_uint64_t(initial.size()), data ? 1 : 0, &error);
    if (!m_source) {
        std::free(data);
        m_error = zipErrorText(&error);
        zip_error_fini(&error);
        return;
    }
    // The archive must not free the source on close: its bytes are read afterwards.
    zip_source_keep(m_source);
    m_zip = zip_open_from_source(m_source, initial.isEmpty() ? ZIP_TRUNCATE : 0, &error);
    if (!m_zip) {
        m_error = zipErrorText(&error);
        zip_source_free(m_source);
        zip_source_free(m_source);
        m_source = nullptr;
    }
    zip_error_fini(&error);
}

MemoryZip::~MemoryZip()
{
    discard();
}

void MemoryZip::discard()
{
    if (m_zip) {
        zip_discard(m_zip);
        m_zip = nullptr;
    }
    if (m_source) {
        zip_source_free(m_source);
        m_source = nullptr;
    }
}

bool MemoryZip::addBytes(const QString &name, const QByteArray &bytes, bool compress)
{
    if (!m_zip)
        return false;
    // libzip frees the copy once the archive is written.
    void *data = std::malloc(size_t(qMax<qsizetype>(bytes.size(), 1)));
    if (!data) {
        m_error = QStringLiteral("out of memory");
        return false;
    }
    if (!bytes.isEmpty())
        std::memcpy(data, bytes.constData(), size_t(bytes.size()));
    zip_source_t *src = zip_source_buffer(m_zip, data, zip_uint64_t(bytes.size()), 1);
    if (!src) {
        std::free(data);
        m_error = QString::fromUtf8(zip_strerror(m_zip));
        return false;
    }
    const zip_int64_t index = zip_file_add(m_zip, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(src);
        m_error = QString::fromUtf8(zip_strerror(m_zip));
        return false;
    }
    if (zip_set_file_compression(m_zip, zip_uint64_t(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0) {
        m_error = QString::fromUtf8(zip_strerror(m_zip));
        return false;
    }
    return true;
}

bool MemoryZip::writeTo(const QString &file)
{
    if (!m_zip) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("压缩文件未能打开");
        return false;
    }
    if (zip_close(m_zip) != 0) {
        m_error = zipErrorText(m_zip);
        discard();
        return false;
    }
    m_zip = nullptr;
    QByteArray bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    bool read = zip_source_stat(m_source, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(m_source) == 0;
    if (read) {
        bytes.resize(qsizetype(st.size));
        zip_uint64_t done = 0;
        while (read && done < st.size) {
            const zip_int64_t n = zip_source_read(m_source, bytes.data() + done, st.size - done);
            read = n > 0;
            if (read)
                done += zip_uint64_t(n);
        }
        zip_source_close(m_source);
    }
    if (!read) {
        m_error = zipErrorText(zip_source_error(m_source));
        discard();
        return false;
    }
    discard();
    return writeFileAtomically(file, bytes, &m_error);
}

} // namespace tess
