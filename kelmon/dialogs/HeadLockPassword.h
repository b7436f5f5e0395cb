// The head-lock state in and out of the settings: the password is kept there in a scrambled form.
#pragma once

// Stores the lock state of CHeadLockDlg in the settings (nothing stored when unlocked).
void StoreHeadLockPassword();
// Reads the stored lock state into CHeadLockDlg; a stored value that cannot be read is reported and
// leaves the head parameters unlocked.
void LoadHeadLockPassword();
