/*
 * Draws random numbers and bytes from Qt's system generator; both methods take their randomness
 * from there.
 */
#include "platform/SecureRandom.h"

#include <QRandomGenerator>
#include <stdexcept>

std::uint32_t SystemSecureRandom::below(std::uint32_t bound) {
    if (bound == 0) throw std::invalid_argument("SecureRandom::below: bound must be above 0");
    // QRandomGenerator::bounded rejects the biased tail, so every value is equally likely.
    return QRandomGenerator::system()->bounded(bound);
}

QByteArray SystemSecureRandom::bytes(int count) {
    QByteArray out(count < 0 ? 0 : count, Qt::Uninitialized);
    // Whole 32-bit words are filled first, then the remaining bytes singly: for 10, two words and
    // bytes 8 and 9.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(out.data()), out.size() / 4);
    for (int i = out.size() / 4 * 4; i < out.size(); ++i)
        out[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return out;
}
