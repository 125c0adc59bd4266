/*
 * Counts the bars lit for a level and gives each bar's height, which rises 2.5 per bar.
 */
#include "LevelBars.h"

int LevelBars::litBars(float level)
{
    int lit = 0;
    for (int i = 0; i < kBarCount; ++i) {
        if (float(i) / float(kBarCount) < level)
            ++lit;
    }
    return lit;
}

double LevelBars::barHeight(int index)
{
    return 6 + 2.5 * index;
}
