// Tests are not checked.
bool Check(int kind)
{
    return kind == kDotKind;
}
