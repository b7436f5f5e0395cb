// A data struct and a macro from outside the displays and scans.
#pragma once

struct Tally
{
    int count = 0;
    double sum = 0;
};

#define KEL_COUNTER(name)                                                                                    \
    struct name                                                                                              \
    {                                                                                                        \
        void Bump();                                                                                         \
        int hits = 0;                                                                                        \
    };
