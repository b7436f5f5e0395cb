// The kind's classes.
const KindClasses kClasses[] = {
    {kBoxKind, RUNTIME_CLASS(CBoxDisplay), PaneOf<CBoxDisplay>, ScanOf<CBoxScan>},
};
