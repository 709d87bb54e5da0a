This is no message catalogue: the tests name it "xx" to see it passed over.
