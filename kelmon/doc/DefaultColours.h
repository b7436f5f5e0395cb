// The default colours of new documents, which Set As Default Layout keeps in the program's
// settings: from the settings into a document's records (colours the settings do not hold stay as
// the records' own defaults), or from the records back into the settings.
#pragma once

class CAppSettings;
class IDocRecords;

void TakeDefaultColours(IDocRecords& records, const CAppSettings& settings);
void GiveDefaultColours(IDocRecords& records, CAppSettings& settings);
