// The fee computation of a long fee table: every row adds one to the amount
// of the row before it ("[n-1]+1"), so each formula looks a row up by number;
// or of the row after it ("[n+1]+1"), so every formula waits for the next
// one and the computation runs in the reverse of the rows' order.

#include "kvQfbDataSet.h"
#include "kvYssDataSet.h"
#include "qxExpression.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void ComputeChain(benchmark::State& state, bool forward)
{
    const int rows = int(state.range(0));
    TkvYssDataSet budget;
    TkvQfbDataSet fees;
    TqxExp exp;
    fees.qxExp = &exp;
    fees.Budget = &budget;
    TqxField* formula = fees.FieldByName(QfbField::Formula);
    for (int no = 1; no <= rows; ++no) {
        fees.AppendRow();
        fees.Edit();
        const bool end = forward ? no == rows : no == 1;
        formula->SetAsString(end ? u"1"_s : u"[%1]+1"_s.arg(forward ? no + 1 : no - 1));
        fees.Post();
    }
    for (auto _ : state)
        fees.ComputeFees();
    forward ? fees.First() : fees.Last();
    if (fees.FieldByName(QfbField::Amount)->AsFloat() != rows)
        state.SkipWithError("the chain's end does not hold the row count");
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetComplexityN(rows);
}

void BM_ComputeChainedFees(benchmark::State& state) { ComputeChain(state, false); }
void BM_ComputeForwardChainedFees(benchmark::State& state) { ComputeChain(state, true); }
BENCHMARK(BM_ComputeChainedFees)->RangeMultiplier(5)->Range(4000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ComputeForwardChainedFees)
    ->RangeMultiplier(5)
    ->Range(4000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
