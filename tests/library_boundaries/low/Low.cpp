#include "Low.h"
#include "high/High.h"
#include <QWidget>
