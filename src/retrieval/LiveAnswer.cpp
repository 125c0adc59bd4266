/*
 * Hashes a live answer over all six fields that its equality compares.
 */
#include "LiveAnswer.h"

#include <QHashFunctions>

size_t qHash(const LiveAnswer& answer, size_t seed)
{
    return qHashMulti(seed, answer.id, answer.meetingID, answer.question, answer.answer, answer.citations,
                      answer.created);
}
