#include "cmd/brisko/output/report.hpp"

#include "cmd/brisko/output/json_report.hpp"
#include "cmd/brisko/output/prometheus_report.hpp"
#include "cmd/brisko/output/text_report.hpp"

std::unique_ptr<Report> NewReport(OutputFormat format, int action) {
  switch (format) {
    case OutputFormat::kJson:
      return NewJsonReport(action);
    case OutputFormat::kPrometheus:
      return NewPrometheusReport();
    case OutputFormat::kText:
      break;
  }
  return NewTextReport();
}
