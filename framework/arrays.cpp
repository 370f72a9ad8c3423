// The array growth rule and the run-time classes of the named arrays (see arrays.h).
#include "arrays.h"

// Works out how large an array's block becomes when it must grow; CArray::SetSize reserves the
// result.
INT_PTR AfxArrayGrowStep(INT_PTR nSize, INT_PTR nGrowBy)
{
    if (nGrowBy > 0)
        return nGrowBy;
    INT_PTR step = nSize / 8;
    if (step < 4)
        return 4;
    if (step > 1024)
        return 1024;
    return step;
}

INT_PTR AfxArrayNewCapacity(INT_PTR nSize, INT_PTR nMaxSize, INT_PTR nGrowBy, INT_PTR nNewSize)
{
    if (nNewSize <= nMaxSize)
        return nMaxSize;
    if (nMaxSize == 0)
        return nNewSize;
    // The step follows the element count, not the capacity: with both at 100, a request for 101
    // gives 100 + 12 = 112, while 200 gives exactly 200.
    INT_PTR grown = nMaxSize + AfxArrayGrowStep(nSize, nGrowBy);
    return nNewSize > grown ? nNewSize : grown;
}

IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
