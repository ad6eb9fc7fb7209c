// The algorithm library stand-in; its operations live beside this file.
