// A kind's own scan; its public field is allowed by the allowed file.
#pragma once

struct DotPoint
{
    float mass;
    float value;
};

class CDotScan
{
public:
    int m_count = 0;
};
