#pragma once

#include "AudioBuffer.h"
#include "UserError.h"

#include <QByteArray>
#include <QString>

// RIFF WAVE audio: 8-, 16-, 24- and 32-bit integer PCM and 32-bit float, any
// rate and channel count, read into float samples.
namespace WaveFile {

class Error : public UserError {
public:
    using UserError::UserError;
};

// The audio of a WAVE file's bytes. Throws WaveFile::Error when they are not
// a WAVE file this reads; a data chunk cut short gives the frames it holds.
AudioBuffer decode(const QByteArray& bytes);
// The same from a file. Throws WaveFile::Error, also when it cannot be read.
AudioBuffer read(const QString& path);
// 16-bit PCM in a RIFF WAVE file, samples clipped to [-1, 1].
QByteArray encode(const AudioBuffer& audio);

} // namespace WaveFile
