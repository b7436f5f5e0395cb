// The kinds' classes: CSharedData is named by both rows, so it is no kind's own.
const KindClasses kClasses[] = {
    {kDotKind,  RUNTIME_CLASS(CDotDisplay),  PaneOf<CDotDisplay, CSharedData>,  ScanOf<CDotScan, CSharedData>},
    {kRingKind, RUNTIME_CLASS(CRingDisplay), PaneOf<CRingDisplay, CSharedData>, nullptr},
};
