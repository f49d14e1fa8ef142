//# allFunctionsCalledOnLoad
// (Above: the browser compiles every function of this script while it
// arrives, off the page's thread, instead of each on its first call on the
// page's thread; the page calls most of them before its first frame.)
